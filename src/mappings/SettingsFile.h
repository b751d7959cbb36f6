#pragma once

#include "mappings/TaggedFile.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One of SoundSwitch's per-control settings files: a colour and a press/toggle
// mode per control. Parsed strictly and serialised byte for byte, like
// MappingFile.
struct SettingsFile {
    struct Entry {
        std::string control;                 // includes SoundSwitchName::prefix
        std::array<std::uint8_t, 4> rgba{};  // as stored
        std::uint8_t mode = 0;               // 0 press, 1 toggle
    };

    std::vector<std::uint8_t> header;  // 0 to 8 bytes after the signature
    std::vector<Entry> entries;

    // One entry as read, its control name viewing the file's bytes (or a
    // repaired copy) for as long as the visit of that entry lasts.
    struct EntryView {
        std::string_view control;
        std::array<std::uint8_t, 4> rgba{};
        std::uint8_t mode = 0;
    };

    SettingsFile() = default;
    // Parses a whole file; throws FormatError.
    explicit SettingsFile(std::span<const std::uint8_t> data);

    // The same strict parse without building the file: hands every entry to
    // visit(const EntryView&) in file order and answers the header. A caller
    // that must not see the entries of a file that fails validates it first
    // with a visit that does nothing.
    template <typename Visit>
    static std::vector<std::uint8_t> read(std::span<const std::uint8_t> data, Visit&& visit);

    std::vector<std::uint8_t> serialized() const;
};

template <typename Visit>
std::vector<std::uint8_t> SettingsFile::read(std::span<const std::uint8_t> data, Visit&& visit) {
    constexpr std::int64_t maximumEntries = 10000;
    ByteReader reader(data);
    std::vector<std::uint8_t> header = TaggedFile::readOpening(reader);
    const auto count = TaggedFile::readPlausible(reader, &ByteReader::count, maximumEntries, "entry count");
    std::string repaired;
    for (std::int64_t i = 0; i < count; ++i) {
        EntryView entry;
        entry.control = TaggedFile::readControlName(reader, repaired);
        entry.rgba = reader.raw<4>();
        entry.mode = reader.byte();
        if (entry.mode > 1) throw reader.fail("unexpected mode byte");
        visit(entry);
    }
    TaggedFile::readClosing(reader);
    return header;
}
