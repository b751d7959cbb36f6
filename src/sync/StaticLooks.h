#pragma once

#include "sync/LittleEndian.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace LibraryReader {

// 4 banks of 32 static look names; an absent entry is a slot without a name of its own.
using LookNames = std::vector<std::vector<std::optional<std::string>>>;

// A look record by place: the 8 header bytes 05 00 00 00 01 00 00 00 at
// `offset`, then a non-empty name string of `count` UTF-16 units (its
// terminator included) without control characters.
struct LookRecord {
    uint32_t offset = 0;  // files are at most 256 MiB
    uint32_t count = 0;

    int64_t stringEnd() const { return int64_t{offset} + 12 + 2 * int64_t{count}; }
};

// Whether a look record's header (u32 5, u32 1) stands before offset a.
inline bool followsLookHeader(std::span<const uint8_t> venueFile, int64_t a) {
    return LittleEndian::u32Is(venueFile, a - 8, 5) && LittleEndian::u32Is(venueFile, a - 4, 1);
}

// Whether a look record's header stands before the string count at offset a
// and the count is one a look name may have (the string itself is the
// caller's to check).
inline bool isLookRecordCount(std::span<const uint8_t> venueFile, int64_t a, uint32_t count) {
    return count >= 2 && count <= 1024 && followsLookHeader(venueFile, a);
}

// Every look record of the file, in file order.
std::vector<LookRecord> lookRecords(std::span<const uint8_t> venueFile);

// The static look names of a venue of "SoundSwitchVenues.bin", found by the
// venue's GUID (by bytes 28 to 43 of the file when none is given). Throws
// ReadError: "not a SoundSwitch file", "two Bank 1 look lists",
// "two Bank 2–4 look lists", "look lists not found".
LookNames readLooks(std::span<const uint8_t> venueFile, const std::optional<std::array<uint8_t, 16>>& venue);
// The same with the file's look records already found.
LookNames readLooks(std::span<const uint8_t> venueFile, std::span<const LookRecord> records,
                    const std::optional<std::array<uint8_t, 16>>& venue);

// The four look bank names (missing ones empty), found just before the first
// Banks 2–4 look list; absent when they cannot be found.
std::optional<std::vector<std::string>> readLookBankNames(std::span<const uint8_t> venueFile);
// The same with the places already found where a Banks 2–4 list may stand:
// the offsets, in file order, of every string count of 1 to 256 after a look
// record's header (see isBankAnchorCount).
std::optional<std::vector<std::string>> readLookBankNames(std::span<const uint8_t> venueFile,
                                                          std::span<const uint32_t> anchorCounts);

// Whether a look record's header stands before the string count at offset a
// and the count is one the first look after the look bank names may have.
inline bool isBankAnchorCount(std::span<const uint8_t> venueFile, int64_t a, uint32_t count) {
    return count >= 1 && count <= 256 && followsLookHeader(venueFile, a);
}

}  // namespace LibraryReader
