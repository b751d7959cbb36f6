#include "sync/RegularFile.h"

#include "sync/ReadError.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() { if (fd >= 0) ::close(fd); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd; }

private:
    int fd;
};

[[noreturn]] void fail(const std::filesystem::path& path, std::string reason) {
    throw ReadError(path.filename().string() + " not readable: " + reason);
}

[[noreturn]] void failErrno(const std::filesystem::path& path, int error) {
    std::string reason = std::generic_category().message(error);
    if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
    fail(path, reason);
}

}  // namespace

namespace RegularFile {

std::vector<uint8_t> read(const std::filesystem::path& path) {
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) failErrno(path, errno);

    struct stat info {};
    if (::fstat(file.get(), &info) != 0) failErrno(path, errno);
    if (!S_ISREG(info.st_mode)) fail(path, "not a regular file");
    if (static_cast<uint64_t>(info.st_size) > maxSize) fail(path, "larger than 256 MiB");

    // The file may change while it is read: read to its end, but never past the limit.
    // One spare byte lets the read that finds the end fit without growing.
    std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size) + 1);
    size_t used = 0;
    for (;;) {
        if (used == bytes.size()) {
            if (bytes.size() > maxSize) fail(path, "larger than 256 MiB");
            bytes.resize(std::min<size_t>(std::max<size_t>(bytes.size() * 2, 4096), maxSize + 1));
        }
        ssize_t got = ::read(file.get(), bytes.data() + used, bytes.size() - used);
        if (got < 0) {
            if (errno == EINTR) continue;
            failErrno(path, errno);
        }
        if (got == 0) break;
        used += static_cast<size_t>(got);
    }
    bytes.resize(used);
    return bytes;
}

}  // namespace RegularFile
