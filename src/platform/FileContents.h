#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace Platform {

// The whole content of a regular file (following links). None when it cannot
// be opened or read, or is something else: a folder, a pipe (never waited on),
// a device.
std::optional<std::string> readRegularFile(const std::filesystem::path& file);

}  // namespace Platform
