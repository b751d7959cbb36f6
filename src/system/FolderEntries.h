#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace System {

// Calls visit(name, inode) for every entry of the open folder `fd`, from where
// its listing stands ("." and ".." included), as the kernel lists them.
std::error_code visitFolderEntries(int fd,
                                   const std::function<void(std::string_view name, std::uint64_t inode)>& visit);

// The names of a folder's entries, "." and ".." left out, in the order the
// system lists them; nothing about the entries is looked up. On failure the
// error is set and the names are empty. Cheaper than a directory iterator,
// which builds a path per entry: project folders and /proc are listed every
// few seconds.
std::vector<std::string> folderEntryNames(const std::filesystem::path& folder, std::error_code& error);

}  // namespace System
