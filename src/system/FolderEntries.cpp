/*
 * Lists a folder with the getdents64 system call: the kernel fills a buffer with packed records,
 * and each one's name and inode go to a callback. The name collector opens the folder itself and
 * runs that same walk, so its descriptor closes on every return.
 */
#include "system/FolderEntries.h"

#include "system/FileDescriptor.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace System {

namespace {

// The kernel's record for one entry (getdents64), read field by field.
constexpr std::size_t lengthOffset = 16;  // after the inode (8) and the next offset (8)
constexpr std::size_t nameOffset = 19;    // after the length (2) and the type (1)

}  // namespace

std::error_code visitFolderEntries(int fd,
                                   const std::function<void(std::string_view name, std::uint64_t inode)>& visit) {
    alignas(8) char buffer[32 * 1024];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::error_code(errno, std::generic_category());
        }
        if (got == 0) return {};
        for (long at = 0; at < got;) {
            std::uint64_t inode = 0;
            unsigned short length = 0;
            std::memcpy(&inode, buffer + at, sizeof inode);
            std::memcpy(&length, buffer + at + lengthOffset, sizeof length);
            // The view points into the buffer, which the next system call overwrites, so a visitor
            // that keeps the name must copy it.
            visit(buffer + at + nameOffset, inode);
            // The length covers padding too: "ab" needs 19 + 2 + 1 = 22 bytes and takes 24.
            at += length;
        }
    }
}

std::vector<std::string> folderEntryNames(const std::filesystem::path& folder, std::error_code& error) {
    std::vector<std::string> names;
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) {
        error = std::error_code(errno, std::generic_category());
        return names;
    }
    error = visitFolderEntries(fd.get(), [&names](std::string_view name, std::uint64_t) {
        if (name != "." && name != "..") names.emplace_back(name);
    });
    // A failure midway may leave some names already collected.
    if (error) names.clear();
    return names;
}

}  // namespace System
