#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "system/FileContents.h"

namespace RegularFile {

// Project files are read whole; nothing SoundSwitch writes comes near this.
inline constexpr uint64_t maxSize = System::maxFileSize;

// The whole contents of a regular project file (System::readRegularFileBytes).
// Throws ReadError naming the file ("<name> not readable: <reason>").
std::vector<uint8_t> read(const std::filesystem::path& path);

// The same, with none when no file is at that path.
std::optional<std::vector<uint8_t>> readIfPresent(const std::filesystem::path& path);

}  // namespace RegularFile
