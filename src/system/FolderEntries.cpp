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

std::vector<std::string> folderEntryNames(const std::filesystem::path& folder, std::error_code& error) {
    error.clear();
    std::vector<std::string> names;
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) {
        error = std::error_code(errno, std::generic_category());
        return names;
    }
    alignas(8) char buffer[32 * 1024];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            error = std::error_code(errno, std::generic_category());
            names.clear();
            return names;
        }
        if (got == 0) return names;
        for (long at = 0; at < got;) {
            unsigned short length = 0;
            std::memcpy(&length, buffer + at + lengthOffset, sizeof length);
            const char* name = buffer + at + nameOffset;
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) names.emplace_back(name);
            at += length;
        }
    }
}

}  // namespace System
