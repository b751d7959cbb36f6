#include "mappings/SoundSwitch.h"

#include "system/HomeFolder.h"

#include <string>

namespace fs = std::filesystem;

namespace SoundSwitch {
namespace {

// "~" or "~user" at the start becomes that user's home folder; an unknown
// user leaves the text as it is.
std::string expandTilde(const std::string& path) {
    if (!path.starts_with('~')) return path;
    const auto slash = path.find('/');
    const std::string user = path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    const std::optional<fs::path> home = System::homeFolder(user);
    if (!home) return path;
    return home->string() + (slash == std::string::npos ? std::string() : path.substr(slash));
}

}  // namespace

Services Services::live() {
    return {std::make_shared<Platform::PlistSoundSwitchPreferences>(),
            std::make_shared<Platform::ProcSoundSwitchProcesses>()};
}

std::optional<fs::path> activeProject(const Platform::SoundSwitchPreferences& preferences) {
    return projectFolder(preferences.soundSwitchPath());
}

std::optional<fs::path> projectFolder(const std::optional<std::string>& recorded) {
    if (!recorded) return std::nullopt;
    // An empty or relative path would name a folder relative to wherever this
    // process happens to run: treated as no project at all.
    fs::path project = expandTilde(*recorded);
    if (!project.is_absolute()) return std::nullopt;
    return project;
}

}  // namespace SoundSwitch
