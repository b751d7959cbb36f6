#pragma once

#include "platform/SoundSwitchPreferences.h"
#include "platform/SoundSwitchProcess.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

// What this application asks of SoundSwitch, which it only ever reads: the
// project it has open, its venue and ignored MIDI devices (its preferences),
// and whether it runs (its processes). Every question is answered afresh.
namespace SoundSwitch {

struct Services {
    std::shared_ptr<const Platform::SoundSwitchPreferences> preferences;
    std::shared_ptr<const Platform::SoundSwitchProcesses> processes;

    // SoundSwitch's preferences file and this machine's process table.
    static Services live();
};

// The folder of the project SoundSwitch has open ("SoundSwitchPath", a leading
// tilde expanded). Absent when SoundSwitch records none, or records an empty
// or relative path.
std::optional<std::filesystem::path> activeProject(const Platform::SoundSwitchPreferences& preferences);
// The same rule for a "SoundSwitchPath" value read already.
std::optional<std::filesystem::path> projectFolder(const std::optional<std::string>& soundSwitchPath);

}  // namespace SoundSwitch
