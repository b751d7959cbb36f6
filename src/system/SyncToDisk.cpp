#include "system/SyncToDisk.h"

#include "system/FileDescriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace System {

std::error_code syncToDisk(const std::filesystem::path& path, SyncOptions options) {
    const int flags =
        O_RDONLY | O_CLOEXEC | (options.folder ? O_DIRECTORY : 0) | (options.followLinks ? 0 : O_NOFOLLOW);
    const FileDescriptor item(::open(path.c_str(), flags));
    if (!item || ::fsync(item.get()) != 0) return {errno, std::generic_category()};
    return {};
}

}  // namespace System
