#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace RegularFile {

// Project files are read whole; nothing SoundSwitch writes comes near this.
inline constexpr uint64_t maxSize = 256ull * 1024 * 1024;

// The whole contents of a regular file of at most maxSize bytes. The file is
// opened non-blocking and checked with fstat on the open descriptor, so a FIFO
// or device planted under a project file name can neither block nor feed the
// reader. Throws ReadError naming the file ("<name> not readable: <reason>").
std::vector<uint8_t> read(const std::filesystem::path& path);

}  // namespace RegularFile
