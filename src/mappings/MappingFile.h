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

        // The record's bytes as a file holds them.
        std::vector<std::uint8_t> serialized() const;
        // A record parsed from exactly its bytes; throws FormatError.
        static Device parse(std::span<const std::uint8_t> record);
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
    // The file of this header whose device records are these bytes, each as
    // Device::serialized() gives it.
    static std::vector<std::uint8_t> assembled(const std::vector<std::uint8_t>& header,
                                               const std::vector<std::span<const std::uint8_t>>& records);

    // Whether the data starts like a mappings file (signature, then 01 00 01),
    // which tells it from SoundSwitch's other ".dat" files.
    static bool looksLike(std::span<const std::uint8_t> data) noexcept;
    // How many first bytes looksLike needs.
    static constexpr std::size_t openingLength = 7;
};

// A mappings file read one device record at a time and kept as its bytes:
// each record's name and place in them, parsed again only where its mappings
// are needed. A file parsed whole into values takes about twice its size
// again, which for a file of hundreds of MiB matters.
struct MappingFileRecords {
    struct Record {
        std::string name;
        bool cleared = false;
        std::size_t offset = 0, size = 0;  // of the record within the file's bytes
    };

    std::vector<std::uint8_t> header;
    std::vector<Record> records;
    // Whether the file serialises back to exactly its bytes, as
    // MappingFile(data).serialized() == data would tell.
    bool roundTrips = true;

    // Checks the data exactly as MappingFile(data) does: the same FormatError.
    explicit MappingFileRecords(std::span<const std::uint8_t> data);
};
