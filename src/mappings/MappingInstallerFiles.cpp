#include "mappings/MappingInstallerFiles.h"

#include "mappings/ByteCodec.h"
#include "mappings/InstallerError.h"
#include "system/FileContents.h"
#include "system/Numbers.h"
#include "system/Strings.h"
#include "system/SyncToDisk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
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
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throwErrno("cannot write file", path);
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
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

std::vector<std::uint8_t> readDatFile(const fs::path& file) {
    try {
        return System::readRegularFileBytes(file);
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
    std::vector<std::uint8_t> bytes = readDatFile(file);
    if (!MappingFile::looksLike(bytes)) return std::nullopt;  // rewritten meanwhile
    std::optional<MappingFileRecords> records;
    try {
        records.emplace(bytes);
    } catch (const FormatError&) {
        damaged = true;
        return std::nullopt;
    }
    if (!records->roundTrips) throw InstallerError::formatChanged(file.filename().string());
    return FoundMappings{file, std::move(bytes), std::move(*records)};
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

// The mode a newly created file gets from the process's file-creation mask,
// read without changing it (umask() would change it for every thread a while).
mode_t newFileMode() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (!line.starts_with("Umask:")) continue;
        const std::optional<unsigned> mask = System::parseNumber<unsigned>(System::trimmed(line.substr(6)), 8);
        if (mask) return 0666 & ~static_cast<mode_t>(*mask);
    }
    return 0644;
}

}  // namespace

void replaceFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
    // A mappings file that is a link stays one: its target is replaced.
    std::error_code noStatus;
    const fs::path file = fs::is_symlink(fs::symlink_status(path, noStatus)) ? fs::canonical(path) : path;
    struct stat old {};
    const bool hasOld = ::stat(file.c_str(), &old) == 0;
    // Never set-uid, set-gid or sticky, whatever the old file carried.
    const mode_t mode = hasOld ? (old.st_mode & 0777) : newFileMode();
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");

    // Beside the file so that the rename stays on one file system; not ending in
    // ".dat", so that a reader of the folder never takes it for a project file.
    std::string name = (folder / ".ostrel-mappings-XXXXXX.tmp").string();
    const int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);  // created 0600
    if (fd < 0) throwErrno("cannot create file", folder);
    const fs::path temporary = name;
    try {
        writeAll(fd, bytes, temporary);
        if (::fchmod(fd, mode) != 0) throwErrno("cannot set permissions", temporary);
        if (::fsync(fd) != 0) throwErrno("cannot write file", temporary);
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    if (::close(fd) != 0 || ::rename(temporary.c_str(), file.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        throwErrno("cannot replace file", file);
    }
    if (const std::error_code error = System::syncToDisk(folder, {.folder = true}))
        throw fs::filesystem_error("cannot sync folder", folder, error);
}

}  // namespace MappingInstaller::Files
