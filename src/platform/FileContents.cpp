/*
 * Opens a path, checks on the open descriptor that it is a regular file, then reads it to the end,
 * so the file checked is the file read. Bytes gathered before a failed read are dropped, not
 * returned as a shorter content.
 */
#include "platform/FileContents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace Platform {

std::optional<std::string> readRegularFile(const std::filesystem::path& file) {
    // O_NONBLOCK makes opening a pipe without a writer return at once, before fstat can turn it
    // away.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<std::string> content;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        std::string bytes;
        // Files under /proc report size 0, so read until the end whatever fstat says.
        bytes.reserve(static_cast<std::size_t>(info.st_size) + 1);
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                bytes.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0) {
                content = std::move(bytes);
                break;
            } else if (errno != EINTR) {
                break;
            }
        }
    }
    ::close(fd);
    return content;
}

}  // namespace Platform
