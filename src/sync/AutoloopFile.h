#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

// One of SoundSwitch's autoloop files ("SoundSwitchAutoLoops.bin" or
// "SoundSwitchAutoLoopsEx.bin"), parsed strictly: every count, every marker
// and the exact end are checked, and anything else throws a ReadError.
struct AutoloopFile {
    std::vector<std::string> bankNames;               // 1 to 16, file order
    std::unordered_map<uint32_t, std::string> names;  // autoloop id -> name
    std::vector<std::vector<uint32_t>> slots;         // per bank, autoloop ids in slot order

    explicit AutoloopFile(std::span<const uint8_t> contents);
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
