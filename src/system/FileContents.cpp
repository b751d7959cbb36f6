#include "system/FileContents.h"

#include "system/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace System {
namespace {

[[noreturn]] void failErrno(int error) {
    std::string reason = std::generic_category().message(error);
    if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
    throw FileReadError(reason);
}

// With `missing` given, a file that is not there sets it instead of failing.
template <typename Bytes>
Bytes readWhole(const std::filesystem::path& path, std::uint64_t maxSize, bool* missing = nullptr) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        if (missing && (errno == ENOENT || errno == ENOTDIR)) {
            *missing = true;
            return {};
        }
        failErrno(errno);
    }

    struct stat info {};
    if (::fstat(file.get(), &info) != 0) failErrno(errno);
    if (!S_ISREG(info.st_mode)) throw FileReadError("not a regular file");
    const std::string tooLarge = "larger than " + std::to_string(maxSize >> 20) + " MiB";
    if (static_cast<std::uint64_t>(info.st_size) > maxSize) throw FileReadError(tooLarge);

    // One spare byte lets the read that finds the end fit without growing.
    Bytes bytes(static_cast<std::size_t>(info.st_size) + 1, 0);
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (bytes.size() > maxSize) throw FileReadError(tooLarge);
            bytes.resize(std::min<std::size_t>(std::max<std::size_t>(bytes.size() * 2, 4096), maxSize + 1));
        }
        const ssize_t got = ::read(file.get(), bytes.data() + used, bytes.size() - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            failErrno(errno);
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
        // A read that stops short of the room given, with all the bytes the
        // file had when it was opened, has met the end: asking again only to
        // be told so would cost a call per file.
        if (used < bytes.size() && used == static_cast<std::size_t>(info.st_size)) break;
    }
    bytes.resize(used);
    return bytes;
}

}  // namespace

std::string readRegularFileOrThrow(const std::filesystem::path& file, std::uint64_t maxSize) {
    return readWhole<std::string>(file, maxSize);
}

std::vector<std::uint8_t> readRegularFileBytes(const std::filesystem::path& file, std::uint64_t maxSize) {
    return readWhole<std::vector<std::uint8_t>>(file, maxSize);
}

std::optional<std::vector<std::uint8_t>> readRegularFileBytesIfPresent(const std::filesystem::path& file,
                                                                       std::uint64_t maxSize) {
    bool missing = false;
    auto bytes = readWhole<std::vector<std::uint8_t>>(file, maxSize, &missing);
    if (missing) return std::nullopt;
    return bytes;
}

std::optional<std::string> readRegularFile(const std::filesystem::path& file) {
    try {
        return readRegularFileOrThrow(file);
    } catch (const FileReadError&) {
        return std::nullopt;
    }
}

}  // namespace System
