#include "mappings/MappingInstallerFiles.h"

#include "mappings/ByteCodec.h"
#include "mappings/InstallerError.h"
#include "system/FileContents.h"
#include "system/FileDescriptor.h"
#include "system/Strings.h"
#include "system/SyncToDisk.h"
#include "system/WriteAll.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace MappingInstaller::Files {

std::string projectName(const fs::path& project) {
    const std::string name = System::standardized(project).filename().stem().string();
    // "/" has no name, and "." or ".." as a folder name would point elsewhere.
    if (name.empty() || name == "." || name == "..") return "Project";
    return name;
}

std::string errorText(const std::exception& error) { return error.what(); }

void throwErrno(const char* what, const fs::path& path) {
    throw fs::filesystem_error(what, path, std::error_code(errno, std::system_category()));
}

void writeAll(int fd, std::span<const std::uint8_t> bytes, const fs::path& path) {
    if (const std::error_code error =
            System::writeAll(fd, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}))
        throw fs::filesystem_error("cannot write file", path, error);
}

std::vector<std::string> datFiles(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        if (it->path().extension() == ".dat") names.push_back(it->path().filename().string());
    }
    if (error) throw InstallerError::unreadable(folder);
    return names;
}

namespace {

[[noreturn]] void throwUnreadable(const fs::path& file, const System::FileReadError& error) {
    if (std::string_view(error.what()).starts_with("larger than")) throw InstallerError::tooLarge(file);
    throw InstallerError::unreadable(file);
}

}  // namespace

std::vector<std::uint8_t> readDatFile(const fs::path& file, System::FileIdentity& identity) {
    try {
        return System::readRegularFileBytes(file, identity);
    } catch (const System::FileReadError& error) {
        throwUnreadable(file, error);
    }
}

std::vector<std::uint8_t> readDatFileStart(const fs::path& file, std::size_t count) {
    try {
        return System::readRegularFileEdges(file, count, 0);
    } catch (const System::FileReadError& error) {
        throwUnreadable(file, error);
    }
}

std::optional<FoundMappings> readIfMappings(const fs::path& file, bool& damaged) {
    damaged = false;
    // Only a file that starts like a mappings file is read whole: a project
    // folder can hold anything under a ".dat" name, links to huge files among it.
    if (!MappingFile::looksLike(readDatFileStart(file, MappingFile::openingLength))) return std::nullopt;
    System::FileIdentity identity;
    std::vector<std::uint8_t> bytes = readDatFile(file, identity);
    if (!MappingFile::looksLike(bytes)) return std::nullopt;  // rewritten meanwhile
    std::optional<MappingFileRecords> records;
    try {
        records.emplace(bytes);
    } catch (const FormatError&) {
        damaged = true;
        return std::nullopt;
    }
    if (!records->roundTrips) throw InstallerError::formatChanged(file.filename().string());
    return FoundMappings{file, identity, std::move(bytes), std::move(*records)};
}

std::optional<FoundMappings> readMappings(const fs::path& recordable, Links links) {
    // Only the first mappings file found is kept: with more, the scan fails.
    std::optional<FoundMappings> found;
    std::int64_t foundCount = 0;
    std::vector<std::string> unknown;
    for (const std::string& name : datFiles(recordable)) {
        const fs::path path = recordable / name;
        std::error_code noStatus;
        if (links == Links::passedOver && fs::is_symlink(fs::symlink_status(path, noStatus))) continue;
        bool damaged = false;
        std::optional<FoundMappings> file = readIfMappings(path, damaged);
        if (damaged) unknown.push_back(name);
        if (file && ++foundCount == 1) found = std::move(file);
    }
    if (foundCount > 1) throw InstallerError::mappingsFile(foundCount);
    if (!found && !unknown.empty()) throw InstallerError::unknownFiles(unknown);
    return found;
}

namespace {

// SHA-256 with OpenSSL, which keeps state per thread. The installer's thread
// lives as long as the process and may end only after OpenSSL has cleaned up
// at exit, when nobody frees that state any more: each digest lets go of it
// when done, and OpenSSL makes it afresh for the next.
class Sha256 {
public:
    Sha256() {
        if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1) fail();
    }
    ~Sha256() {
        context_.reset();
        OPENSSL_thread_stop();
    }
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(std::span<const std::uint8_t> bytes) {
        if (EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()) != 1) fail();
    }
    std::array<std::uint8_t, 32> digest() {
        std::array<std::uint8_t, 32> result{};
        unsigned length = 0;
        if (EVP_DigestFinal_ex(context_.get(), result.data(), &length) != 1 || length != result.size()) fail();
        return result;
    }

private:
    [[noreturn]] static void fail() { throw std::runtime_error("cannot compute a SHA-256 digest"); }

    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context_{EVP_MD_CTX_new(), EVP_MD_CTX_free};
};

// The file open at `fd` (read through `path`) is the one marked, with the bytes marked.
bool holdsMarked(int fd, const struct stat& info, const FileMark& read, const fs::path& path) {
    if (!S_ISREG(info.st_mode) || System::FileIdentity{info.st_dev, info.st_ino} != read.file ||
        static_cast<std::uint64_t>(info.st_size) != read.size)
        return false;
    Sha256 digest;
    std::vector<std::uint8_t> piece(std::size_t{1} << 20);
    std::uint64_t at = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, piece.data(), piece.size(), static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throwErrno("cannot read file", path);
        if (got == 0) break;
        at += static_cast<std::uint64_t>(got);
        if (at > read.size) return false;  // grew while being read
        digest.add(std::span(piece).first(static_cast<std::size_t>(got)));
    }
    return at == read.size && digest.digest() == read.digest;
}

// Nothing about the file at `file` changed since `info` was taken of it, and
// `path` still leads to it.
bool stillAsChecked(const fs::path& path, const fs::path& file, const struct stat& info) {
    struct stat now {}, named {};
    return ::lstat(file.c_str(), &now) == 0 && now.st_dev == info.st_dev && now.st_ino == info.st_ino &&
           now.st_size == info.st_size && now.st_mtim.tv_sec == info.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == info.st_mtim.tv_nsec && now.st_ctim.tv_sec == info.st_ctim.tv_sec &&
           now.st_ctim.tv_nsec == info.st_ctim.tv_nsec && ::stat(path.c_str(), &named) == 0 &&
           named.st_dev == info.st_dev && named.st_ino == info.st_ino;
}

}  // namespace

void replaceFile(const fs::path& path, std::span<const std::uint8_t> bytes, const FileMark& read) {
    // A mappings file that is a link stays one: its target is replaced.
    std::error_code noStatus, unresolved;
    const fs::path file =
        fs::is_symlink(fs::symlink_status(path, noStatus)) ? fs::canonical(path, unresolved) : path;
    if (unresolved) throw ChangedSinceRead();  // a link put in its place since, leading nowhere
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");

    // Beside the file so that the rename stays on one file system; not ending in
    // ".dat", so that a reader of the folder never takes it for a project file.
    std::string name = (folder / ".ostrel-mappings-XXXXXX.tmp").string();
    System::FileDescriptor written(::mkostemps(name.data(), 4, O_CLOEXEC));  // created 0600
    if (!written) throwErrno("cannot create file", folder);
    const fs::path temporary = name;
    try {
        writeAll(written.get(), bytes, temporary);
        // Last, as the write of a large file takes a while: the name still
        // leads to the file that was read, with the bytes read.
        const System::FileDescriptor current(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (!current && errno != ENOENT && errno != ENOTDIR && errno != ELOOP) throwErrno("cannot read file", path);
        struct stat info {};
        if (current && ::fstat(current.get(), &info) != 0) throwErrno("cannot read file", path);
        if (!current || !holdsMarked(current.get(), info, read, path)) throw ChangedSinceRead();
        // Never set-uid, set-gid or sticky, whatever the old file carried.
        if (::fchmod(written.get(), info.st_mode & 0777) != 0) throwErrno("cannot set permissions", temporary);
        if (::fsync(written.get()) != 0 || !written.close()) throwErrno("cannot write file", temporary);
        // Nothing touched it while the new file went to the disk.
        if (!stillAsChecked(path, file, info)) throw ChangedSinceRead();
        if (::rename(temporary.c_str(), file.c_str()) != 0) throwErrno("cannot replace file", file);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    if (const std::error_code error = System::syncToDisk(folder, {.folder = true}))
        throw fs::filesystem_error("cannot sync folder", folder, error);
}

FileMark FoundMappings::mark() const {
    Sha256 digest;
    digest.add(bytes);
    return {identity, bytes.size(), digest.digest()};
}

}  // namespace MappingInstaller::Files
