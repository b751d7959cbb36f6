#include "mappings/MappingInstaller.h"
#include "mappings/MappingInstallerFiles.h"

#include "platform/Text.h"
#include "system/FileContents.h"
#include "system/FileDescriptor.h"
#include "system/RemoveTree.h"
#include "system/Strings.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <system_error>

namespace fs = std::filesystem;
using namespace std::chrono;

namespace MappingInstaller {
namespace {

constexpr std::size_t kTimeLength = 19;  // "yyyy-MM-dd HH.mm.ss"

// Local time, Gregorian calendar, ASCII digits, whatever the user's locale.
std::string formatTime(system_clock::time_point t) {
    const std::time_t seconds = system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d.%02d.%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

// The exact inverse of formatTime; anything else is not a backup's time.
std::optional<system_clock::time_point> parseTime(std::string_view text) {
    constexpr std::string_view pattern = "dddd-dd-dd dd.dd.dd";
    if (text.size() != pattern.size()) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (pattern[i] == 'd' ? !digit : text[i] != pattern[i]) return std::nullopt;
    }
    const auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (text[i] - '0');
        return value;
    };
    std::tm local{};
    local.tm_year = number(0, 4) - 1900;
    local.tm_mon = number(5, 2) - 1;
    local.tm_mday = number(8, 2);
    local.tm_hour = number(11, 2);
    local.tm_min = number(14, 2);
    local.tm_sec = number(17, 2);
    local.tm_isdst = -1;
    if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday < 1 || local.tm_hour > 23 || local.tm_min > 59 ||
        local.tm_sec > 59) {
        return std::nullopt;
    }
    const std::tm asWritten = local;
    const std::time_t seconds = std::mktime(&local);
    // mktime carries an impossible day over into the next month (31 April → 1 May).
    if (seconds == -1 || local.tm_mday != asWritten.tm_mday || local.tm_mon != asWritten.tm_mon) return std::nullopt;
    return system_clock::from_time_t(seconds);
}

// Splits a folder name into the project (all but the last 20 user-perceived
// characters) and the time (the last 19), when it has more than 20.
std::optional<std::pair<std::string, std::string>> splitName(const std::string& name) {
    if (name.size() <= kTimeLength + 1) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) return std::nullopt;
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
    characters->setText(text);
    int32_t timeStart = characters->last();
    for (std::size_t i = 0; i < kTimeLength && timeStart > 0; ++i) timeStart = characters->previous();
    const int32_t projectEnd = timeStart > 0 ? characters->previous() : 0;
    if (projectEnd <= 0) return std::nullopt;
    std::string project, time;
    text.tempSubString(0, projectEnd).toUTF8String(project);
    text.tempSubString(timeStart).toUTF8String(time);
    return std::pair{project, time};
}

// The path exactly as written (never with a line end): a project folder's
// name may end in white space, and trimmed it would name another folder.
std::optional<std::string> readProjectPath(const fs::path& backup) {
    std::optional<std::string> text = System::readRegularFile(backup / "project.txt");
    if (!text || !Platform::Text::isValidUtf8(*text)) return std::nullopt;
    return text;
}

void writeNewFile(const fs::path& file, const std::string& text) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) Files::throwErrno("cannot create file", file);
    try {
        Files::writeAll(fd, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, file);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0) Files::throwErrno("cannot write file", file);
}

using System::FileDescriptor;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// Non-blocking, so that a pipe a link leads to cannot stall the copy.
constexpr int kFileFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

// Copies the bytes of one open file into another, leaving holes as holes: only
// the ranges that hold data are copied, and the length is set at the end.
void copyData(int from, int to, off_t size, const fs::path& target) {
    off_t at = 0;
    while (at < size) {
        off_t data = ::lseek(from, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO) break;  // only a hole is left
        if (data < 0) Files::throwErrno("cannot read file", target);
        const off_t hole = ::lseek(from, data, SEEK_HOLE);
        if (hole < 0) Files::throwErrno("cannot read file", target);
        off_t in = data, out = data;
        while (in < hole) {
            const ssize_t count = ::copy_file_range(from, &in, to, &out, static_cast<std::size_t>(hole - in), 0);
            if (count > 0) continue;
            if (count < 0 && errno == EINTR) continue;
            if (count < 0 && errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
                Files::throwErrno("cannot write file", target);
            // Not offered between these two files: through a buffer.
            char buffer[1 << 16];
            const ssize_t got = ::pread(from, buffer, std::min<off_t>(sizeof buffer, hole - in), in);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) Files::throwErrno("cannot read file", target);
            if (got == 0) break;  // the file shrank meanwhile
            for (ssize_t done = 0; done < got;) {
                const ssize_t put = ::pwrite(to, buffer + done, static_cast<std::size_t>(got - done), out);
                if (put < 0 && errno == EINTR) continue;
                if (put < 0) Files::throwErrno("cannot write file", target);
                done += put;
                out += put;
            }
            in += got;
        }
        at = hole;
    }
    if (::ftruncate(to, size) != 0) Files::throwErrno("cannot write file", target);
}

// Copies a folder's contents exactly as they are: folders (their modes set once
// their contents are in, so that a read-only folder can still be filled), files
// (holes kept, hard links within the copy kept linked) and links as links,
// whatever they lead to. One link is copied as the file it leads to: a ".dat"
// link at the top that leads to a mappings file, which a restore reads back
// from the backup (a link there would lead into the live project, or nowhere).
// No copy carries set-uid, set-gid or sticky bits.
class TreeCopy {
public:
    void copyFolder(int from, int to, const fs::path& target, bool top) {
        const int listing = ::dup(from);
        DIR* entries = listing < 0 ? nullptr : ::fdopendir(listing);
        if (entries == nullptr) {
            if (listing >= 0) ::close(listing);
            Files::throwErrno("cannot read folder", target);
        }
        std::unique_ptr<DIR, int (*)(DIR*)> closing(entries, ::closedir);
        std::vector<std::string> names;
        for (;;) {
            errno = 0;  // readdir's end and its failure differ only by errno
            const dirent* entry = ::readdir(entries);
            if (entry == nullptr) break;
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") names.emplace_back(name);
        }
        if (errno != 0) Files::throwErrno("cannot read folder", target);
        closing.reset();  // the listing is done: a deep tree holds two descriptors per level, not three
        for (const std::string& name : names) copyEntry(from, to, name, target / name, top);
    }

private:
    void copyEntry(int from, int to, const std::string& name, const fs::path& target, bool top) {
        struct stat info {};
        if (::fstatat(from, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            Files::throwErrno("cannot read file", target);
        if (S_ISLNK(info.st_mode) && top && target.extension() == ".dat" &&
            copiedAsMappingsFile(from, to, name, target))
            return;
        if (S_ISDIR(info.st_mode)) {
            if (::mkdirat(to, name.c_str(), 0700) != 0) Files::throwErrno("cannot create folder", target);
            const FileDescriptor source(::openat(from, name.c_str(), kFolderFlags));
            if (!source) Files::throwErrno("cannot read folder", target);
            const FileDescriptor copy(::openat(to, name.c_str(), kFolderFlags));
            if (!copy) Files::throwErrno("cannot create folder", target);
            copyFolder(source.get(), copy.get(), target, false);
            if (::fchmod(copy.get(), info.st_mode & 0777) != 0) Files::throwErrno("cannot set permissions", target);
        } else if (S_ISLNK(info.st_mode)) {
            std::string link(static_cast<std::size_t>(info.st_size) + 1, '\0');
            const ssize_t length = ::readlinkat(from, name.c_str(), link.data(), link.size());
            if (length < 0 || static_cast<std::size_t>(length) >= link.size())
                Files::throwErrno("cannot read link", target);
            link.resize(static_cast<std::size_t>(length));
            if (::symlinkat(link.c_str(), to, name.c_str()) != 0) Files::throwErrno("cannot create link", target);
        } else if (S_ISREG(info.st_mode)) {
            const FileDescriptor source(::openat(from, name.c_str(), kFileFlags | O_NOFOLLOW));
            if (!source) Files::throwErrno("cannot read file", target);
            copyFile(source.get(), to, name, info, target);
        } else {
            errno = ENOTSUP;
            Files::throwErrno("cannot copy a pipe, socket or device", target);
        }
    }

    // Copies the file the link leads to when it starts like a mappings file;
    // false, having copied nothing, for anything else the link leads to.
    bool copiedAsMappingsFile(int from, int to, const std::string& name, const fs::path& target) {
        const FileDescriptor source(::openat(from, name.c_str(), kFileFlags));
        struct stat info {};
        if (!source || ::fstat(source.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
        std::array<std::uint8_t, MappingFile::openingLength> opening{};
        const ssize_t got = ::pread(source.get(), opening.data(), opening.size(), 0);
        if (got != static_cast<ssize_t>(opening.size()) || !MappingFile::looksLike(opening)) return false;
        copyFile(source.get(), to, name, info, target);
        return true;
    }

    void copyFile(int source, int to, const std::string& name, const struct stat& info, const fs::path& target) {
        const std::pair<dev_t, ino_t> identity{info.st_dev, info.st_ino};
        if (info.st_nlink > 1) {
            const auto linked = copied_.find(identity);
            if (linked != copied_.end()) {
                if (::linkat(AT_FDCWD, linked->second.c_str(), to, name.c_str(), 0) != 0)
                    Files::throwErrno("cannot create link", target);
                return;
            }
        }
        const FileDescriptor copy(::openat(to, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!copy) Files::throwErrno("cannot create file", target);
        copyData(source, copy.get(), info.st_size, target);
        if (::fchmod(copy.get(), info.st_mode & 0777) != 0) Files::throwErrno("cannot set permissions", target);
        if (info.st_nlink > 1) copied_.emplace(identity, target);
    }

    std::map<std::pair<dev_t, ino_t>, fs::path> copied_;
};

// Copies the project's recordable folder to `target`, which must not exist.
// A file in its place is copied as the file it is.
void copyRecordable(const fs::path& recordable, const fs::path& target) {
    struct stat info {};
    if (::stat(recordable.c_str(), &info) != 0) Files::throwErrno("cannot read folder", recordable);
    if (S_ISREG(info.st_mode)) {
        const FileDescriptor source(::open(recordable.c_str(), kFileFlags));
        if (!source) Files::throwErrno("cannot read file", recordable);
        const FileDescriptor copy(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!copy) Files::throwErrno("cannot create file", target);
        copyData(source.get(), copy.get(), info.st_size, target);
        if (::fchmod(copy.get(), info.st_mode & 0777) != 0) Files::throwErrno("cannot set permissions", target);
        return;
    }
    const FileDescriptor source(::open(recordable.c_str(), kFolderFlags));
    if (!source) Files::throwErrno("cannot read folder", recordable);
    if (::mkdir(target.c_str(), 0700) != 0) Files::throwErrno("cannot create folder", target);
    const FileDescriptor copy(::open(target.c_str(), kFolderFlags));
    if (!copy) Files::throwErrno("cannot create folder", target);
    TreeCopy().copyFolder(source.get(), copy.get(), target, true);
    if (::fchmod(copy.get(), info.st_mode & 0777) != 0) Files::throwErrno("cannot set permissions", target);
}

bool somethingAt(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

}  // namespace

bool Backup::belongs(const fs::path& projectFolder) const {
    if (projectPath) return Platform::Text::equal(*projectPath, System::standardized(projectFolder).string());
    return Platform::Text::equal(project, Files::projectName(projectFolder));
}

fs::path makeBackup(const fs::path& project, const Environment& env) {
    const std::string prefix = Files::projectName(project) + " ";
    auto t = floor<seconds>(env.now());
    const auto folderAt = [&](system_clock::time_point time) { return env.backupsRoot / (prefix + formatTime(time)); };
    fs::path folder = folderAt(t);
    while (somethingAt(folder)) folder = folderAt(t += 1s);

    // Everything is assembled under a ".partial" name; only the last rename
    // gives a folder its final name, so a final-looking folder is complete.
    const fs::path staging = fs::path(folder.string() + ".partial");
    System::removeTree(staging);
    try {
        fs::create_directories(env.backupsRoot);
        if (::mkdir(staging.c_str(), 0777) != 0) Files::throwErrno("cannot create folder", staging);
        // A linked recordable folder is followed once; links inside it are
        // copied as links, never followed out of the project.
        const fs::path recordable = fs::canonical(project / "recordable");
        copyRecordable(recordable, staging / "recordable");
        writeNewFile(staging / "project.txt", System::standardized(project).string());
        // Never replace a folder that appeared meanwhile: take the next second.
        while (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, folder.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno != EEXIST) Files::throwErrno("cannot rename folder", staging);
            folder = folderAt(t += 1s);
        }
        return folder;
    } catch (const std::exception& error) {
        System::removeTree(staging);
        throw InstallerError::backupFailed(Files::errorText(error));
    }
}

std::vector<Backup> listBackups(const Environment& env) {
    std::vector<Backup> backups;
    std::error_code error;
    fs::directory_iterator it(env.backupsRoot, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const fs::path& url = it->path();
        const auto parts = splitName(url.filename().string());
        if (!parts || !somethingAt(url / "recordable")) continue;
        const std::optional<system_clock::time_point> date = parseTime(parts->second);
        if (!date) continue;
        backups.push_back(Backup{url, parts->first, *date, readProjectPath(url)});
    }
    if (error) return {};
    std::stable_sort(backups.begin(), backups.end(), [](const Backup& a, const Backup& b) { return a.date > b.date; });
    return backups;
}

}  // namespace MappingInstaller
