#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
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

    SettingsFile() = default;
    // Parses a whole file; throws FormatError.
    explicit SettingsFile(std::span<const std::uint8_t> data);

    std::vector<std::uint8_t> serialized() const;
};
