#pragma once

#include "mappings/ByteCodec.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// SoundSwitch's mappings file: for every MIDI device SoundSwitch knows, the MIDI
// messages mapped to its controls. Parsing is strict (a FormatError names the
// fault and its byte offset) so that a layout we do not know is never
// rewritten; a file that parses and holds valid UTF-8 serialises back to
// exactly its own bytes. Values whose meaning SoundSwitch keeps to itself
// (header, `first`, `reserved`, `last`, flags) are carried unchanged.
struct MappingFile {
    struct Mapping {
        // 3 bytes as the installer writes them: 0 note / 1 control change,
        // the number, the channel minus 1. Not interpreted here.
        AddressBytes address{};
        std::string control;  // includes SoundSwitchName::prefix
        std::uint8_t flag = 0;

        // Control names compare by canonical equivalence.
        bool operator==(const Mapping& other) const;
    };

    struct Device {
        std::string name;
        std::int64_t first = 1;  // 0 marks a cleared device
        std::array<std::uint8_t, 4> reserved{0, 0, 0, 0};
        std::vector<Mapping> mappings;
        std::int64_t last = 0;

        bool isCleared() const noexcept { return first == 0; }
        // Makes a cleared device a normal one first, then replaces the mappings.
        void setMappings(std::vector<Mapping> list);
    };

    std::vector<std::uint8_t> header;  // 0 to 8 bytes after the signature
    std::vector<Device> devices;

    // The most a file may hold and still parse: a larger count reads as damage.
    static constexpr std::int64_t maximumDevices = 1000;
    static constexpr std::int64_t maximumMappings = 10000;  // per device

    MappingFile() = default;
    // Parses a whole file; throws FormatError.
    explicit MappingFile(std::span<const std::uint8_t> data);

    std::vector<std::uint8_t> serialized() const;

    // Whether the data starts like a mappings file (signature, then 01 00 01),
    // which tells it from SoundSwitch's other ".dat" files.
    static bool looksLike(std::span<const std::uint8_t> data) noexcept;
    // How many first bytes looksLike needs.
    static constexpr std::size_t openingLength = 7;
};
