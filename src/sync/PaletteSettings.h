#pragma once

#include "sync/Library.h"
#include "system/FileContents.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace LibraryReader {

// The two per-control settings files that give press/toggle modes, relative
// to the project folder; the second one's entries win.
inline constexpr std::array<std::string_view, 2> settingsFiles{
    "recordable/f87a4dfc2a52298e7e4f71fa8a89395a.dat",
    "recordable/fd852d1031114df1c6fcd630a41553d3.dat",
};

// The palette file holds the colour overrides, the movement settings and
// the position overrides' GUIDs.
inline constexpr std::string_view paletteFile = "recordable/01bede4d8ea57b3b58574d71826dc1f5.dat";

struct Palette {
    std::vector<std::string> colors;                       // 9 colour texts "#RRGGBB"
    std::optional<SoundSwitchLibrary::Movement> movement;  // absent when the block is unusable
    std::vector<std::string> positionGUIDs;                // 9 texts, empty for none
};

// Reads the palette file by byte pattern. Throws ReadError: "not a SoundSwitch
// settings file", "color override <n> not found", "position overrides not found".
// Once `stop` is asked for, the search ends with ReadStopped.
Palette readPalette(std::span<const uint8_t> contents, const std::stop_token& stop = {});

// Whether the bytes may be a per-control settings file, judged from its
// frame and first entry without parsing: true for every file that parses.
bool maybeSettingsFile(std::span<const uint8_t> bytes);

// Per bank and slot, a pad's colour text or none.
using ColorGrid = std::vector<SoundSwitchLibrary::OptionalTexts>;

struct ControlSettings {
    ColorGrid autoloops;  // 4 x 32, control "AutoLoopsPlayAutoloop" + (32 bank + slot)
    ColorGrid looks;      // 4 x 32, control "StaticOverride" + (32 bank + slot)
    std::optional<std::map<std::string, std::string>> modes;  // control -> "press"/"toggle"
};

// Collects pad colours from every ".dat" file of the project's "recordable"
// folder that parses as a settings file (a later file name wins), and modes
// from the two settingsFiles (absent when one of them does not parse). Throws
// ReadError when the folder cannot be listed or no file parses. The palette
// file is one of the files read: when `palette` is given, the palette file's
// bytes are handed over there (left empty when it was not read), so that the
// project read reads it once. Once `stop` is asked for, the read ends with
// ReadStopped (between files, and between the pieces of a large one).
ControlSettings readControlSettings(const std::filesystem::path& project,
                                    std::optional<System::FileBytes>* palette = nullptr,
                                    const std::stop_token& stop = {});

}  // namespace LibraryReader
