#pragma once

#include "sync/Library.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

// Reads the open SoundSwitch project into the library sent to every Pad.
namespace LibraryReader {

// The files, relative to the project folder, whose modification dates tell
// that the project must be read again.
inline constexpr std::array<std::string_view, 6> watchedFiles{
    "SoundSwitchAutoLoops.bin",
    "SoundSwitchAutoLoopsEx.bin",
    "SoundSwitchVenues.bin",
    "recordable/01bede4d8ea57b3b58574d71826dc1f5.dat",
    "recordable/f87a4dfc2a52298e7e4f71fa8a89395a.dat",
    "recordable/fd852d1031114df1c6fcd630a41553d3.dat",
};

struct Result {
    SoundSwitchLibrary library;
    std::optional<std::string> lookError;      // why the static looks are missing
    std::optional<std::string> overrideError;  // why colour or position overrides are missing
};

// Reads the project folder; `venueIndex` is SoundSwitch's current venue. Only
// the autoloops must be readable: their failure throws ReadError, every other
// file leaves its fields absent (with an error text for looks and overrides).
// Once `stop` is asked for, the read ends at its next check (between files,
// between stages, inside the long reads) by throwing ReadStopped.
Result read(const std::filesystem::path& project, std::optional<int64_t> venueIndex, std::stop_token stop = {});

}  // namespace LibraryReader
