#pragma once

#include <filesystem>
#include <system_error>

namespace System {

struct SyncOptions {
    bool folder = false;      // the path must be a folder
    bool followLinks = true;  // false: a link at the path itself is refused, not followed
};

// Flushes a file's or folder's data to the disk, so that a write or rename
// before it survives a power cut. A folder is synced after an entry in it was
// created, renamed or exchanged. The error of the open or fsync that failed,
// if any.
std::error_code syncToDisk(const std::filesystem::path& path, SyncOptions options = {});

}  // namespace System
