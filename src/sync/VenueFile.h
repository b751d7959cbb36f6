#pragma once

#include "sync/StaticLooks.h"
#include "system/FileContents.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// One venue of "SoundSwitchVenues.bin": its GUID as stored, its name (may be
// empty) and the half-open byte range its records occupy.
struct Venue {
    struct Range {
        int64_t lower = 0;
        int64_t upper = 0;
        bool operator==(const Range&) const = default;
    };

    std::array<uint8_t, 16> guid{};
    std::string name;
    Range range;

    bool operator==(const Venue&) const = default;
};

// The venue file, read by pattern: the length-prefixed UTF-16 strings in it,
// and the venues recognised by the integers around their names. Of the
// strings only what later steps use is kept (venues, and fixture strings, look
// records and position names as offsets): a crafted file can hold tens of
// millions of tiny strings. One pass over the bytes finds them all.
struct VenueFile {
    struct Str {
        int64_t offset = 0;  // of the string's u32 count
        int64_t end = 0;     // just after its terminating code unit
        std::string text;
    };

    // A fixture string ("Fixture " and digits), by place only.
    struct FixtureString {
        uint32_t offset = 0;  // files are at most 256 MiB
        uint32_t end = 0;
    };

    // The four fixture groups' category codes, one per light.
    struct GroupLights {
        int64_t lights = 0;
        std::array<std::vector<int64_t>, 4> groups;
    };

    System::FileBytes bytes;
    std::vector<Venue> venues;
    std::vector<FixtureString> fixtures;                 // in file order
    std::vector<LibraryReader::LookRecord> lookRecords;  // in file order, for readLooks
    std::vector<uint32_t> bankAnchorCounts;              // in file order, for readLookBankNames
    // The offsets of the counts of every position name record (u32 1, u32
    // count 2 to 128, the units, the last 0, 4 bytes and a GUID), in file order.
    std::vector<uint32_t> positionHeads;

    // Never fails: an empty or unrecognised file has no venues. Once `stop`
    // is asked for, the scan ends with ReadStopped.
    explicit VenueFile(System::FileBytes contents, const std::stop_token& stop = {});
    // The same from a copy of the bytes.
    explicit VenueFile(std::span<const uint8_t> contents, const std::stop_token& stop = {});

    // Every string the scan finds, decoded, in file order (for inspection).
    static std::vector<Str> strings(std::span<const uint8_t> contents);

    // At least one venue, and the first one's GUID is the one at bytes 28 to 43.
    bool venuesFound() const;

    // The fixture-group tally of one venue; absent when its fixture layout is broken.
    std::optional<GroupLights> groupLights(const Venue& venue) const;

    // The names of the positions with these GUID texts, in order, each as
    // LibraryReader::positionName finds it, in one pass over positionHeads.
    std::vector<std::optional<std::string>> positionNames(std::span<const std::string> guids) const;
};

namespace LibraryReader {

// The name of the position whose GUID text is given ("{00112233-4455-…}"
// or bare hex), searched in the venue file's bytes; absent when not found.
std::optional<std::string> positionName(std::string_view guid, std::span<const uint8_t> venueFile);

// The names of all venues of the project's "SoundSwitchVenues.bin" in file
// order, exactly as stored; empty when the file cannot be read or has none.
std::vector<std::string> venueNames(const std::filesystem::path& project);

}  // namespace LibraryReader
