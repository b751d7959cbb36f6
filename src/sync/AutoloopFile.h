#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// One of SoundSwitch's autoloop files ("SoundSwitchAutoLoops.bin" or
// "SoundSwitchAutoLoopsEx.bin"), parsed strictly: every count, every marker
// and the exact end are checked, and anything else throws a ReadError.
struct AutoloopFile {
    struct Named {
        uint32_t id;
        std::string name;
    };

    std::vector<std::string> bankNames;        // 1 to 16, file order
    std::vector<Named> names;                  // by id, one per id (a later record replaced an earlier one)
    std::vector<std::vector<uint32_t>> slots;  // per bank, autoloop ids in slot order

    explicit AutoloopFile(std::span<const uint8_t> contents);

    // The name the file gives the autoloop id, or none.
    const std::string* name(uint32_t id) const;
};

namespace LibraryReader {

// The four autoloop bank names and 4 x 32 autoloop names shown on the Pad.
struct Autoloops {
    std::vector<std::string> banks;
    std::vector<std::vector<std::string>> names;
};

// Merges the main file with the extended one, when there is one: names of both
// (the extended file's win), banks and slots of the extended file. Throws
// "expected 4 autoloop banks".
Autoloops autoloops(const AutoloopFile& main, const std::optional<AutoloopFile>& extended);

}  // namespace LibraryReader
