#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace System {

// Nothing this application reads whole comes near this size.
inline constexpr std::uint64_t maxFileSize = 256ull * 1024 * 1024;

// Why a file could not be read: a short lower-case phrase, the system's own
// ("no such file or directory"), "not a regular file" or "larger than 256 MiB".
class FileReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// std::allocator, except that growing a vector leaves the new elements
// uninitialised: a buffer that a read is about to fill need not be zeroed
// first, which for a file of a hundred KiB costs as much as parsing it.
template <typename T>
struct FillLaterAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = FillLaterAllocator<U>;
    };
    FillLaterAllocator() = default;
    template <typename U>
    FillLaterAllocator(const FillLaterAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

// Which file a read found: its file system and its number there, which stay
// with the file through renames and links and tell it from every other file.
struct FileIdentity {
    std::uint64_t device = 0, inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// A file's bytes as the readers keep them: a vector whose bytes are written
// once, by the read.
using FileBytes = std::vector<std::uint8_t, FillLaterAllocator<std::uint8_t>>;

// The whole content of a regular file (following links) of at most maxSize
// bytes. The file is opened non-blocking and checked with fstat on the open
// descriptor, so a pipe or device planted under a file's name can neither
// block nor feed the reader. Files under /proc report size 0, so the file is
// read to its end whatever fstat says, but never past the limit.
// With `betweenPieces` set, a large file is read a few MiB at a time and it is
// called after each piece: whatever it throws ends the read (a read that must
// be able to end early, and a file that can be hundreds of MiB).
std::string readRegularFileOrThrow(const std::filesystem::path& file, std::uint64_t maxSize = maxFileSize);
std::vector<std::uint8_t> readRegularFileBytes(const std::filesystem::path& file, std::uint64_t maxSize = maxFileSize);
// The same, telling which file it read.
std::vector<std::uint8_t> readRegularFileBytes(const std::filesystem::path& file, FileIdentity& identity,
                                               std::uint64_t maxSize = maxFileSize);

// The same into a buffer that is not zeroed before the read fills it.
FileBytes readRegularFileBuffer(const std::filesystem::path& file, std::uint64_t maxSize = maxFileSize,
                                const std::function<void()>& betweenPieces = {});

// The first `head` and the last `tail` bytes of a regular file, one after
// the other (the whole file when it is not longer than both), with the same
// checks and failures as a whole read. Lets a reader tell a file's kind
// without reading it whole.
std::vector<std::uint8_t> readRegularFileEdges(const std::filesystem::path& file, std::size_t head, std::size_t tail,
                                               std::uint64_t maxSize = maxFileSize);

// The whole file named inside an open folder (openat: a folder's files read
// one after another spare the system a walk of its path each), read only
// when `test` accepts its edges (as above; a small file is read whole and
// tested whole) and it has at least `least` bytes. None when the test
// refuses or the file is shorter, so that a folder of large files of another
// kind costs a few bytes a file, and a file too short for the kind none.
std::optional<FileBytes> readRegularFileIfWanted(int folder, const std::string& name, std::size_t least,
                                                 std::size_t head, std::size_t tail,
                                                 const std::function<bool(std::span<const std::uint8_t>)>& test,
                                                 std::uint64_t maxSize = maxFileSize,
                                                 const std::function<void()>& betweenPieces = {});
// The same, always read whole.
FileBytes readRegularFileBytes(int folder, const std::string& name, std::uint64_t maxSize = maxFileSize,
                               const std::function<void()>& betweenPieces = {});

// The path of `name` inside `folder`, put together as text: a path built
// with the / operator is taken apart into its components, which costs more
// than the read of a small file.
std::string inFolder(const std::filesystem::path& folder, std::string_view name);

// readRegularFileBuffer for the file `name` inside `folder`, and the same
// with none when nothing is there (a file asked for only when it exists,
// without a separate look that a rename could race).
FileBytes readRegularFileBuffer(const std::filesystem::path& folder, std::string_view name,
                                std::uint64_t maxSize = maxFileSize, const std::function<void()>& betweenPieces = {});
std::optional<FileBytes> readRegularFileBufferIfPresent(const std::filesystem::path& folder, std::string_view name,
                                                        std::uint64_t maxSize = maxFileSize,
                                                        const std::function<void()>& betweenPieces = {});

// readRegularFileOrThrow, with none for any failure.
std::optional<std::string> readRegularFile(const std::filesystem::path& file);

}  // namespace System
