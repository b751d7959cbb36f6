#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string_view>
#include <vector>

#include "system/FileContents.h"

namespace RegularFile {

// Project files are read whole; nothing SoundSwitch writes comes near this.
inline constexpr uint64_t maxSize = System::maxFileSize;

using Bytes = System::FileBytes;

// The whole contents of a regular project file (System::readRegularFileBuffer).
// Throws ReadError naming the file ("<name> not readable: <reason>"). With a
// stop token, a large file is read a few MiB at a time and the read ends
// (ReadStopped) between two pieces once the stop is asked for.
Bytes read(const std::filesystem::path& path, const std::stop_token& stop = {});

// The same for the file `name` inside the folder, and with none when no
// file is there.
Bytes read(const std::filesystem::path& folder, std::string_view name, const std::stop_token& stop = {});
std::optional<Bytes> readIfPresent(const std::filesystem::path& folder, std::string_view name,
                                   const std::stop_token& stop = {});

// For a read in pieces (System::readRegularFileBytes and the like): ends the
// read with ReadStopped between two pieces once `stop` is asked for; nothing,
// so that the file is read in one piece, for a token that can never stop.
std::function<void()> stopBetweenPieces(std::stop_token stop);

}  // namespace RegularFile
