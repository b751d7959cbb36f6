#include "system/RemoveTree.h"

#include "system/FileDescriptor.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace System {
namespace {

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::error_code lastError() { return {errno, std::generic_category()}; }

// Opens a folder entry, giving our own folder search and read permission
// when it lacked them.
FileDescriptor openFolder(int parent, const char* name) {
    FileDescriptor folder(::openat(parent, name, folderFlags));
    if (!folder && errno == EACCES && ::fchmodat(parent, name, 0700, 0) == 0)
        folder = FileDescriptor(::openat(parent, name, folderFlags));
    return folder;
}

struct Level {
    std::string name;  // this folder's name in its parent
    dev_t device;
    ino_t inode;
};

// Removes every entry of the folder that is not a folder; the name of the
// first subfolder found, if any, for the caller to go down into.
std::optional<std::string> clearFiles(int folder, std::error_code& error) {
    const int listing = ::dup(folder);
    DIR* entries = listing < 0 ? nullptr : ::fdopendir(listing);
    if (entries == nullptr) {
        error = lastError();
        if (listing >= 0) ::close(listing);
        return std::nullopt;
    }
    std::optional<std::string> subfolder;
    bool openedUp = false;
    for (;;) {
        errno = 0;  // readdir's end and its failure differ only by errno
        const dirent* entry = ::readdir(entries);
        if (entry == nullptr) break;
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info {};
            isFolder = ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
        }
        if (isFolder) {
            if (!subfolder) subfolder = name;
            continue;
        }
        int result = ::unlinkat(folder, name, 0);
        if (result != 0 && errno == EACCES && !openedUp) {
            openedUp = ::fchmod(folder, 0700) == 0;
            result = ::unlinkat(folder, name, 0);
        }
        if (result != 0 && errno != ENOENT) {
            error = lastError();
            break;
        }
    }
    if (!error && errno != 0) error = lastError();
    ::closedir(entries);
    return subfolder;
}

}  // namespace

std::error_code removeTree(const std::filesystem::path& path) {
    struct stat top {};
    if (::lstat(path.c_str(), &top) != 0) return errno == ENOENT ? std::error_code() : lastError();
    if (!S_ISDIR(top.st_mode)) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) return lastError();
        return {};
    }

    // Down into the first subfolder until one holds only files, then back up
    // through ".." (checked to be the folder we came from) to remove it.
    FileDescriptor current(::open(path.c_str(), folderFlags));
    if (!current && errno == EACCES && ::chmod(path.c_str(), 0700) == 0)
        current = FileDescriptor(::open(path.c_str(), folderFlags));
    if (!current) return lastError();
    std::vector<Level> levels;
    while (true) {
        std::error_code error;
        const std::optional<std::string> subfolder = clearFiles(current.get(), error);
        if (error) return error;
        if (subfolder) {
            struct stat info {};
            if (::fstat(current.get(), &info) != 0) return lastError();
            FileDescriptor child = openFolder(current.get(), subfolder->c_str());
            if (!child) return lastError();
            levels.push_back({*subfolder, info.st_dev, info.st_ino});
            current = std::move(child);
            continue;
        }
        if (levels.empty()) break;
        const Level level = std::move(levels.back());
        levels.pop_back();
        FileDescriptor parent(::openat(current.get(), "..", folderFlags));
        struct stat info {};
        if (!parent || ::fstat(parent.get(), &info) != 0) return lastError();
        if (info.st_dev != level.device || info.st_ino != level.inode) return {ESTALE, std::generic_category()};
        current = std::move(parent);
        if (::unlinkat(current.get(), level.name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
            if (errno != EACCES || ::fchmod(current.get(), 0700) != 0 ||
                ::unlinkat(current.get(), level.name.c_str(), AT_REMOVEDIR) != 0)
                return lastError();
        }
    }
    current = FileDescriptor();
    if (::rmdir(path.c_str()) != 0 && errno != ENOENT) return lastError();
    return {};
}

}  // namespace System
