#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace LibraryReader {

// 4 banks of 32 static look names; an absent entry is a slot without a name of its own.
using LookNames = std::vector<std::vector<std::optional<std::string>>>;

// The static look names of a venue of "SoundSwitchVenues.bin", found by the
// venue's GUID (by bytes 28 to 43 of the file when none is given). Throws
// ReadError: "not a SoundSwitch file", "two Bank 1 look lists",
// "two Bank 2–4 look lists", "look lists not found".
LookNames readLooks(std::span<const uint8_t> venueFile, const std::optional<std::array<uint8_t, 16>>& venue);

// The four look bank names (missing ones empty), found just before the first
// Banks 2–4 look list; absent when they cannot be found.
std::optional<std::vector<std::string>> readLookBankNames(std::span<const uint8_t> venueFile);

}  // namespace LibraryReader
