#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace System {

// The names of a folder's entries, "." and ".." left out, in the order the
// system lists them; nothing about the entries is looked up. On failure the
// error is set and the names are empty. Cheaper than a directory iterator,
// which builds a path per entry: project folders and /proc are listed every
// few seconds.
std::vector<std::string> folderEntryNames(const std::filesystem::path& folder, std::error_code& error);

}  // namespace System
