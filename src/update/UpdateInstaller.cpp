/*
 * Checks a downloaded image, unpacks it into a hidden, UUID-named bundle beside the installed
 * application and exchanges the two paths in one step. The replaced application then lies at the
 * staged path, so the relaunch helper can undo a swap by calling it again. The parent, the helper
 * and the new version signal each other through empty marker files in the ready folder, of which
 * only existence and date count. Modification dates also decide what the cleanup deletes. Checks
 * and swaps raise errors, while marker writing and cleanup swallow exceptions.
 */
#include "update/UpdateInstaller.h"

#include "system/FileDescriptor.h"
#include "system/HomeFolder.h"
#include "system/RemoveTree.h"
#include "system/SyncToDisk.h"
#include "update/AppBundle.h"
#include "update/ImageExtraction.h"
#include "update/UpdateMessages.h"
#include "update/UpdateSignature.h"
#include "update/Uuid.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace fs = std::filesystem;
using System::FileDescriptor;
using UpdateInstaller::Path;

namespace {

constexpr std::string_view stagedNamePrefix = ".Ostrel Bridge update ";
constexpr std::string_view bundleExtension = ".app";
constexpr int helperChecks = 50;
constexpr std::chrono::milliseconds helperPause{100};
constexpr std::chrono::hours leftoverAge{24};

std::system_error lastSystemError(const std::string& what) {
    return std::system_error(errno, std::generic_category(), what);
}

// A file's bytes, mapped read-only; empty files map to an empty span.
class MappedFile {
public:
    // The mapping outlives the descriptor, which closes when the constructor returns. A
    // constructor that throws runs no destructor, so MAP_FAILED never reaches munmap.
    explicit MappedFile(const Path& path) {
        const FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
        struct stat info {};
        if (!file || fstat(file.get(), &info) != 0) throw lastSystemError(path.string());
        size_ = static_cast<std::size_t>(info.st_size);
        // mmap refuses a length of zero, which is also why the destructor tests the size.
        if (size_ == 0) return;
        data_ = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, file.get(), 0);
        if (data_ == MAP_FAILED) throw lastSystemError(path.string());
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() {
        if (size_ > 0) munmap(data_, size_);
    }
    std::span<const std::uint8_t> bytes() const { return {static_cast<const std::uint8_t*>(data_), size_}; }

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

// Lower-case hexadecimal, high half first (0xA7 gives "a7"), 64 characters in all. Callers compare
// it with release.sha256 as plain text, so letter case matters.
std::string sha256Hex(std::span<const std::uint8_t> bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available.");
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 0x0F];
    }
    return text;
}

// The image read once, at most maximumSize bytes.
std::vector<std::uint8_t> readImage(const Path& path) {
    const FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (!file || fstat(file.get(), &info) != 0) throw lastSystemError(path.string());
    // The size is bounded before it decides the allocation below.
    if (!S_ISREG(info.st_mode) || info.st_size > UpdaterConstants::maximumSize)
        throw UpdateError(UpdateMessages::imageUnopenable);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t count = read(file.get(), bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throw lastSystemError(path.string());
        // The file shrank after fstat. The resize drops the unread tail, and the checksum in stage
        // judges what was read.
        if (count == 0) break;
        done += static_cast<std::size_t>(count);
    }
    bytes.resize(done);
    return bytes;
}

bool isTeamText(std::string_view team) {
    return !team.empty() && std::all_of(team.begin(), team.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

bool isWithin(const Path& path, const Path& root) {
    // Compared by component, not as text: /a/X.app/b is within /a/X.app, /a/X.app2 is not. The
    // root is within itself.
    const auto [rootEnd, pathAt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    return rootEnd == root.end();
}

// Whether every symbolic link in the tree, followed on the file system, stays in it.
bool linksStayInside(const Path& root) {
    std::error_code error;
    fs::recursive_directory_iterator walk(root, error);
    if (error) return false;
    // The walk lists a link to a folder but doesn't descend into it, so it can't wander out of the
    // tree or circle in a link cycle.
    for (const fs::recursive_directory_iterator end; walk != end; walk.increment(error)) {
        if (error) return false;
        if (!walk->is_symlink(error)) continue;
        const Path target = fs::weakly_canonical(walk->path(), error);
        if (error || !isWithin(target, root)) return false;
    }
    // A failed increment turns the iterator into the end iterator, so the loop ends normally and
    // only the error tells that the walk was cut short.
    return !error;
}

// For /apps/X.app/ parent_path gives /apps/X.app, the bundle itself; without the separator it
// gives /apps. Staging beside the bundle depends on this.
Path withoutTrailingSeparator(const Path& path) {
    const Path absolute = fs::absolute(path);
    return absolute.has_filename() ? absolute : absolute.parent_path();
}

// Follows links in the part of the path that exists and normalises the rest as text, so a path
// with a missing tail can still be compared.
Path resolved(const Path& path) {
    std::error_code error;
    const Path result = fs::weakly_canonical(path, error);
    return error ? path.lexically_normal() : result;
}

std::optional<std::chrono::system_clock::time_point> modificationDate(const Path& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return std::nullopt;
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
}

// Writes an empty marker file that replaces any of the same name in one step,
// so that its modification date is now and a link planted there isn't followed.
void writeMarker(const Path& marker) {
    std::error_code error;
    // An error here surfaces only as a failed open below: no marker appears, and whoever waits for
    // it runs into its time limit.
    fs::create_directories(marker.parent_path(), error);
    const Path temporary = marker.parent_path() / ("." + marker.filename().string() + "." + Uuid::make());
    const FileDescriptor file(open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (!file) return;
    if (rename(temporary.c_str(), marker.c_str()) != 0) unlink(temporary.c_str());
}

// Every file and folder of the copy on disk before it takes the installed
// place: one flush of the file system that holds it, so that no file of the
// copy needs opening (one the owner can't read would otherwise stop the swap).
void syncTree(const Path& root) {
    const FileDescriptor folder(open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder || syncfs(folder.get()) != 0) throw UpdateError(UpdateMessages::couldNotReplace(std::strerror(errno)));
}

// Whether the folder's file system can exchange two entries in one step,
// tried on two empty files of our own; a folder we can't write in can't be
// tried and is left to the writability test.
bool supportsExchange(const Path& folder) {
    const std::string probe = ".Ostrel Bridge swap test " + Uuid::make();
    const Path first = folder / (probe + " 1");
    const Path second = folder / (probe + " 2");
    const FileDescriptor one(open(first.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!one) return true;
    const FileDescriptor two(open(second.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    bool supported = true;
    // Only these three errors mean that the exchange itself isn't available; another failure, or a
    // second file that couldn't be made, leaves the answer at true.
    if (two && renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) != 0)
        supported = errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP;
    unlink(first.c_str());
    unlink(second.c_str());
    return supported;
}

void removeOldEntries(const Path& folder, std::chrono::system_clock::time_point cutoff,
                      const std::function<bool(const Path&)>& accepts) {
    std::error_code error;
    std::vector<Path> entries;
    // The listing is finished before anything is removed, because deleting while a directory is
    // being read makes it unspecified what the iterator still yields.
    for (fs::directory_iterator list(folder, error), end; !error && list != end; list.increment(error))
        entries.push_back(list->path());
    for (const Path& entry : entries) {
        if (!accepts(entry)) continue;
        // An entry whose date can't be read is kept, as is one dated exactly at the cutoff.
        const auto date = modificationDate(entry);
        if (date && *date < cutoff) System::removeTree(entry);
    }
}

}  // namespace

Path UpdateInstaller::userCacheFolder() {
    // A relative XDG_CACHE_HOME is passed over: it would tie the folders to the working directory
    // of each process that shares them.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache && cache[0] == '/') return cache;
    if (const std::optional<Path> home = System::homeFolder()) return *home / ".cache";
    throw std::system_error(ENOENT, std::generic_category(), "no caches folder");
}

Path UpdateInstaller::cacheFolder() { return userCacheFolder() / std::string(bundleID) / "Updates"; }

Path UpdateInstaller::readyFolder() { return userCacheFolder() / std::string(bundleID) / "UpdateReady"; }

// A marker left by an earlier process with the same pid is told apart by its date, which the
// helper compares with its own start.
Path UpdateInstaller::startedMarker(pid_t pid) { return readyFolder() / ("started-" + std::to_string(pid)); }

Path UpdateInstaller::helperMarker(std::string_view token) { return readyFolder() / ("helper-" + std::string(token)); }

std::string UpdateInstaller::stagedName() {
    return std::string(stagedNamePrefix) + Uuid::make() + std::string(bundleExtension);
}

// The size comes first because it needs no hashing and tells a cut-off download from a changed
// one. A release without a signature fails just like one with a wrong signature.
void UpdateInstaller::verifyFile(const Path& file, const UpdateRelease& release,
                                 const std::optional<std::string>& testKey) {
    const MappedFile mapped(file);
    const auto bytes = mapped.bytes();
    if (release.size && static_cast<std::int64_t>(bytes.size()) != *release.size)
        throw UpdateError(UpdateMessages::incomplete);
    if (sha256Hex(bytes) != release.sha256) throw UpdateError(UpdateMessages::checksumMismatch);
    if (!release.signature || !UpdateSignature::isValid(*release.signature, bytes, testKey))
        throw UpdateError(UpdateMessages::notSigned);
}

Path UpdateInstaller::stage(const Path& image, const Path& installed, const UpdateRelease& release,
                            std::string_view team) {
    // The bytes hashed here are the very ones extracted below, so a change to the file after
    // verifyFile can't reach the copy unnoticed.
    const std::vector<std::uint8_t> bytes = readImage(image);
    if (sha256Hex(bytes) != release.sha256) throw UpdateError(UpdateMessages::checksumMismatch);

    // A sibling of the installed bundle, since an exchange works only within one file system and
    // isStagedCopy demands the same parent folder.
    const Path staged = withoutTrailingSeparator(installed).parent_path() / stagedName();
    try {
        ImageExtraction::extractApp(bytes, staged);
        touch(staged);
        check(staged, team);
        const auto info = AppBundle::readInfo(staged);
        if (!info || info->identifier != bundleID) throw UpdateError(UpdateMessages::imageHoldsAnotherApp);
        const auto version = info->version ? ReleaseVersion::parse(*info->version) : std::nullopt;
        // Equality fills with zeros, so a bundle that says 1.2 satisfies release 1.2.0.
        if (!version || *version != release.version)
            throw UpdateError(UpdateMessages::imageHoldsAnotherVersion(release.version.description()));
        return staged;
    } catch (...) {
        // extractApp leaves a partial copy to its caller, so it is removed here; on success the
        // staged folder passes to the caller.
        System::removeTree(staged);
        throw;
    }
}

void UpdateInstaller::check(const Path& bundle, std::string_view team) {
    if (!isTeamText(team)) throw UpdateError(UpdateMessages::requirementUnreadable);
    std::error_code error;
    // linksStayInside compares resolved link targets with this root. Were the bundle reached
    // through a link and left unresolved, its own inner links would seem to lead out.
    const Path root = fs::canonical(bundle, error);
    struct stat executable {};
    // lstat, so the main executable must itself be a regular file, not a link to one, with at
    // least one execute bit.
    if (error || lstat(AppBundle::executable(root).c_str(), &executable) != 0 || !S_ISREG(executable.st_mode) ||
        (executable.st_mode & 0111) == 0)
        throw UpdateError(UpdateMessages::codeSignatureInvalid(mainExecutableMissing));
    if (!linksStayInside(root)) throw UpdateError(UpdateMessages::codeSignatureInvalid(linkLeavesBundle));
    const auto info = AppBundle::readInfo(root);
    if (!info) throw UpdateError(UpdateMessages::codeSignatureInvalid(infoUnreadable));
    // A missing team compares unequal to the given one and is refused too.
    if (info->identifier != bundleID || info->team != team) throw UpdateError(UpdateMessages::notOstrelDeveloperID);
}

std::string UpdateInstaller::runningTeam(const Path& bundle) {
    const auto info = AppBundle::readInfo(bundle);
    if (!info || !info->team || !isTeamText(*info->team)) throw UpdateError(UpdateMessages::notBuiltByOstrel);
    check(bundle, *info->team);
    return *info->team;
}

std::optional<std::string> UpdateInstaller::installBlocker(const Path& bundle, bool signedByOstrel) {
    if (bundle.string().find("/AppTranslocation/") != std::string::npos)
        return std::string(UpdateMessages::translocated);
    struct statvfs volume {};
    const bool readable = statvfs(bundle.c_str(), &volume) == 0;
    // The first obstacle found is the one reported. A read-only volume would fail the writability
    // test as well, so it is asked about earlier to get its own message.
    if (readable && (volume.f_flag & ST_RDONLY) != 0) return std::string(UpdateMessages::onDiskImage);
    const Path folder = withoutTrailingSeparator(bundle).parent_path();
    // supportsExchange answers true for a folder it can't write in, which leaves that case to the
    // access test below.
    if (!readable || !supportsExchange(folder)) return std::string(UpdateMessages::cannotSwap);
    if (access(folder.c_str(), W_OK) != 0) return std::string(UpdateMessages::folderNotWritable);
    if (!signedByOstrel) return std::string(UpdateMessages::notBuiltByOstrel);
    return std::nullopt;
}

void UpdateInstaller::swap(const Path& staged, const Path& installed) {
    // Flushed before the exchange; otherwise a power cut could leave the installed name on disk
    // leading to files whose data never arrived.
    syncTree(staged);
    if (renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, installed.c_str(), RENAME_EXCHANGE) != 0)
        throw UpdateError(UpdateMessages::couldNotReplace(std::strerror(errno)));
    // The exchange itself is on disk only once the folders are.
    for (const Path& folder :
         {withoutTrailingSeparator(installed).parent_path(), withoutTrailingSeparator(staged).parent_path()}) {
        System::syncToDisk(folder, {.folder = true});
    }
}

// Leaves the access time alone. The helper calls this on the replaced application, whose date may
// be months old, so that removeLeftovers doesn't take the copy needed for going back.
void UpdateInstaller::touch(const Path& item) {
    const timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
    utimensat(AT_FDCWD, item.c_str(), times, 0);
}

bool UpdateInstaller::isStagedCopy(const Path& candidate, const Path& installed) {
    const Path copy = withoutTrailingSeparator(candidate);
    const Path app = withoutTrailingSeparator(installed);
    const std::string name = copy.filename().string();
    // The length test keeps prefix and extension from overlapping and the subtraction below from
    // wrapping round. They take 22 and 4 bytes, so a 36-character UUID makes a name of 62.
    if (name.size() < stagedNamePrefix.size() + bundleExtension.size() || !name.starts_with(stagedNamePrefix) ||
        !name.ends_with(bundleExtension))
        return false;
    const std::string_view middle = std::string_view(name).substr(
        stagedNamePrefix.size(), name.size() - stagedNamePrefix.size() - bundleExtension.size());
    if (!Uuid::isValid(middle)) return false;
    // Resolving lets two spellings of one folder match, and turns away a staged name that is a
    // link to the installed bundle.
    return resolved(copy.parent_path()) == resolved(app.parent_path()) && resolved(copy) != resolved(app);
}

// The helper looks for the marker under the pid of the process it watches, so this must be the new
// application's own pid.
void UpdateInstaller::markStarted(pid_t pid) {
    try {
        writeMarker(startedMarker(pid));
    } catch (const std::exception&) {
        // No caches folder: nobody can wait for the marker either.
    }
}

void UpdateInstaller::removeLeftovers(const Path& installed, std::chrono::system_clock::time_point now) {
    const auto cutoff = now - leftoverAge;
    try {
        const Path app = withoutTrailingSeparator(installed);
        // Beside the application, where entries of others may lie, only staged copies qualify; in
        // the two folders below age alone decides. With now at noon on Tuesday, entries dated
        // before noon on Monday go.
        removeOldEntries(app.parent_path(), cutoff, [&](const Path& entry) { return isStagedCopy(entry, app); });
        removeOldEntries(cacheFolder(), cutoff, [](const Path&) { return true; });
        removeOldEntries(readyFolder(), cutoff, [](const Path&) { return true; });
    } catch (const std::exception&) {
        // Leftovers stay until a later start can remove them.
    }
}

System::ProcessHandle UpdateInstaller::startHelper(const Path& executable, const Path& installed, const Path& old,
                                                   std::string_view from, std::string_view to, std::string_view token) {
    // runCommandLine reads these by index (pid at 2, installed at 3, old at 4, versions at 5 and
    // 6, token at 7) and refuses any count but eight. The pid is this process, whose end the
    // helper awaits.
    return System::ProcessHandle::spawn(
        executable, {executable.string(), "--update-helper", std::to_string(getpid()), installed.string(), old.string(),
                     std::string(from), std::string(to), std::string(token)});
}

// Looks up to 50 times with a 100 ms pause after each miss, about 5 s if pause sleeps as asked. A
// failed lookup counts as a miss, but an exception, as when there is no caches folder, ends the
// wait at once.
bool UpdateInstaller::helperStarted(std::string_view token, const Pause& pause) {
    for (int check = 0; check < helperChecks; ++check) {
        std::error_code error;
        try {
            if (fs::exists(helperMarker(token), error)) return true;
        } catch (const std::exception&) {
            return false;
        }
        pause(helperPause);
    }
    return false;
}

// The helper calls this after accepting its command line and looking up the parent, so the marker
// tells the parent that both steps are done. The token must be the text that helperStarted polls
// for.
void UpdateInstaller::markHelperReady(std::string_view token) {
    try {
        writeMarker(helperMarker(token));
    } catch (const std::exception&) {
        // No caches folder: the parent then finds no marker and gives up.
    }
}
