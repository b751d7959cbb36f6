#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace System {

// A user's home folder. Without a name, the current user's: $HOME when it is
// an absolute path, else the user database's entry. With a name, that user's
// entry. None when there is no such user or the entry is not an absolute path.
std::optional<std::filesystem::path> homeFolder(const std::string& user = {});

}  // namespace System
