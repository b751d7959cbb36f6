#pragma once

#include <filesystem>
#include <system_error>

namespace System {

// Removes a file, a link (never what it points to) or a whole folder tree, as
// deep as it may be: the walk holds two descriptors whatever the depth, so a
// tree deeper than the descriptor limit (or than PATH_MAX) goes as well.
// Folders of ours without write or search permission are opened up first.
// Nothing there already counts as removed. The first error that stopped it.
std::error_code removeTree(const std::filesystem::path& path);

}  // namespace System
