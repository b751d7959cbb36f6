#include "system/FileContents.h"

#include "system/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <span>
#include <system_error>

namespace System {
namespace {

[[noreturn]] void failErrno(int error) {
    std::string reason = std::generic_category().message(error);
    if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
    throw FileReadError(reason);
}

// Reads `count` bytes at `from` into `into`, fewer at the end of the file.
std::size_t readAt(int fd, std::uint8_t* into, std::size_t count, off_t from) {
    std::size_t used = 0;
    while (used < count) {
        const ssize_t got = ::pread(fd, into + used, count - used, from + static_cast<off_t>(used));
        if (got < 0) {
            if (errno == EINTR) continue;
            failErrno(errno);
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    return used;
}

// A test of a file's first and last bytes before it is read whole; a file
// shorter than `least` is refused unread.
struct Wanted {
    std::size_t head = 0, tail = 0, least = 0;
    const std::function<bool(std::span<const std::uint8_t>)>* test = nullptr;
    bool refused = false;
};

// Files up to this size are read whole before the test: one read costs less
// than two small ones and a second pass.
constexpr std::uint64_t readWholeFirst = 64 * 1024;

// A read that is given something to do between pieces asks for at most this
// much at once: a few milliseconds of copying, and a file smaller than this
// still takes one call.
constexpr std::size_t pieceSize = 4 * 1024 * 1024;

// With `missing` given, a file that is not there sets it instead of failing.
// With `wanted` given, a file its test refuses sets `refused` and gives nothing.
// With `betweenPieces` set, the file is read in pieces and it is called after each.
// With `folder` given, a relative path is taken inside that open folder.
// With `identity` given, it is set to the file that was opened.
template <typename Bytes>
Bytes readWhole(const char* path, std::uint64_t maxSize, bool* missing = nullptr, Wanted* wanted = nullptr,
                const std::function<void()>& betweenPieces = {}, int folder = AT_FDCWD,
                FileIdentity* identity = nullptr) {
    const FileDescriptor file(::openat(folder, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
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
    if (identity) *identity = {info.st_dev, info.st_ino};
    const auto tooLarge = [maxSize] { return FileReadError("larger than " + std::to_string(maxSize >> 20) + " MiB"); };
    if (static_cast<std::uint64_t>(info.st_size) > maxSize) throw tooLarge();

    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (wanted && size < wanted->least) {
        wanted->refused = true;
        return {};
    }
    if (wanted && size > std::max<std::uint64_t>(readWholeFirst, wanted->head + wanted->tail)) {
        std::vector<std::uint8_t> edges(wanted->head + wanted->tail);
        const std::size_t front = readAt(file.get(), edges.data(), wanted->head, 0);
        const std::size_t back =
            readAt(file.get(), edges.data() + front, wanted->tail, static_cast<off_t>(size - wanted->tail));
        edges.resize(front + back);
        if (!(*wanted->test)(edges)) {
            wanted->refused = true;
            return {};
        }
        wanted = nullptr;
    }

    // One spare byte lets the read that finds the end fit without growing.
    // A read in pieces fills its buffer piece by piece, so that a stop between
    // pieces need not wait for the whole buffer to be made first.
    std::size_t capacity = static_cast<std::size_t>(info.st_size) + 1;
    Bytes bytes;
    if (betweenPieces)
        bytes.reserve(capacity);
    else
        bytes.resize(capacity);
    std::size_t used = 0;
    for (;;) {
        if (used == capacity) {
            if (capacity > maxSize) throw tooLarge();
            capacity = std::min<std::size_t>(std::max<std::size_t>(capacity * 2, 4096), maxSize + 1);
            if (betweenPieces)
                bytes.reserve(capacity);
            else
                bytes.resize(capacity);
        }
        std::size_t room = capacity - used;
        if (betweenPieces) {
            room = std::min(room, pieceSize);
            bytes.resize(used + room);
        }
        const ssize_t got = ::read(file.get(), bytes.data() + used, room);
        if (got < 0) {
            if (errno == EINTR) continue;
            failErrno(errno);
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
        if (betweenPieces) betweenPieces();
        // A read that stops short of the room given, with all the bytes the
        // file had when it was opened, has met the end: asking again only to
        // be told so would cost a call per file.
        if (used < capacity && used == static_cast<std::size_t>(info.st_size)) break;
    }
    bytes.resize(used);
    if (wanted && !(*wanted->test)(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))) {
        wanted->refused = true;
        return {};
    }
    return bytes;
}

}  // namespace

std::vector<std::uint8_t> readRegularFileEdges(const std::filesystem::path& path, std::size_t head, std::size_t tail,
                                               std::uint64_t maxSize) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) failErrno(errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) failErrno(errno);
    if (!S_ISREG(info.st_mode)) throw FileReadError("not a regular file");
    const auto length = static_cast<std::uint64_t>(info.st_size);
    if (length > maxSize) throw FileReadError("larger than " + std::to_string(maxSize >> 20) + " MiB");

    // A short file is read whole; a longer one at its two ends.
    if (length <= head + tail) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
        bytes.resize(readAt(file.get(), bytes.data(), bytes.size(), 0));
        return bytes;
    }
    std::vector<std::uint8_t> bytes(head + tail);
    const std::size_t front = readAt(file.get(), bytes.data(), head, 0);
    const std::size_t back = readAt(file.get(), bytes.data() + front, tail, static_cast<off_t>(length - tail));
    bytes.resize(front + back);
    return bytes;
}

std::optional<FileBytes> readRegularFileIfWanted(int folder, const std::string& name, std::size_t least,
                                                 std::size_t head, std::size_t tail,
                                                 const std::function<bool(std::span<const std::uint8_t>)>& test,
                                                 std::uint64_t maxSize, const std::function<void()>& betweenPieces) {
    Wanted wanted{head, tail, least, &test};
    auto bytes = readWhole<FileBytes>(name.c_str(), maxSize, nullptr, &wanted, betweenPieces, folder);
    if (wanted.refused) return std::nullopt;
    return bytes;
}

FileBytes readRegularFileBytes(int folder, const std::string& name, std::uint64_t maxSize,
                               const std::function<void()>& betweenPieces) {
    return readWhole<FileBytes>(name.c_str(), maxSize, nullptr, nullptr, betweenPieces, folder);
}

std::string readRegularFileOrThrow(const std::filesystem::path& file, std::uint64_t maxSize) {
    return readWhole<std::string>(file.c_str(), maxSize);
}

std::vector<std::uint8_t> readRegularFileBytes(const std::filesystem::path& file, std::uint64_t maxSize) {
    return readWhole<std::vector<std::uint8_t>>(file.c_str(), maxSize);
}

std::vector<std::uint8_t> readRegularFileBytes(const std::filesystem::path& file, FileIdentity& identity,
                                               std::uint64_t maxSize) {
    return readWhole<std::vector<std::uint8_t>>(file.c_str(), maxSize, nullptr, nullptr, {}, AT_FDCWD, &identity);
}

FileBytes readRegularFileBuffer(const std::filesystem::path& file, std::uint64_t maxSize,
                                const std::function<void()>& betweenPieces) {
    return readWhole<FileBytes>(file.c_str(), maxSize, nullptr, nullptr, betweenPieces);
}

std::string inFolder(const std::filesystem::path& folder, std::string_view name) {
    std::string path = folder.native();
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return path;
}

FileBytes readRegularFileBuffer(const std::filesystem::path& folder, std::string_view name, std::uint64_t maxSize,
                                const std::function<void()>& betweenPieces) {
    return readWhole<FileBytes>(inFolder(folder, name).c_str(), maxSize, nullptr, nullptr, betweenPieces);
}

std::optional<FileBytes> readRegularFileBufferIfPresent(const std::filesystem::path& folder, std::string_view name,
                                                        std::uint64_t maxSize,
                                                        const std::function<void()>& betweenPieces) {
    bool missing = false;
    auto bytes = readWhole<FileBytes>(inFolder(folder, name).c_str(), maxSize, &missing, nullptr, betweenPieces);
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
