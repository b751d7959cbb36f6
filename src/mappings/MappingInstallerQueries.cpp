#include "mappings/MappingInstaller.h"

#include "platform/BackupsFolder.h"
#include "system/HomeFolder.h"

namespace fs = std::filesystem;

namespace MappingInstaller {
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

const Environment& Environment::live() {
    static const Environment environment{
        std::make_shared<Platform::PlistSoundSwitchPreferences>(),
        std::make_shared<Platform::ProcSoundSwitchProcesses>(),
        Platform::backupsRoot(),
        [] { return std::chrono::system_clock::now(); },
    };
    return environment;
}

std::optional<fs::path> activeProject(const Environment& env) {
    const std::optional<std::string> recorded = env.preferences->soundSwitchPath();
    if (!recorded) return std::nullopt;
    // An empty or relative path would name a folder relative to wherever this
    // process happens to run: treated as no project at all.
    fs::path project = expandTilde(*recorded);
    if (!project.is_absolute()) return std::nullopt;
    return project;
}

std::optional<Platform::RunningApplication> runningSoundSwitch(const Environment& env) {
    return env.processes->runningSoundSwitch();
}

bool soundSwitchIsRunning(const Environment& env) { return env.processes->soundSwitchIsRunning(); }

}  // namespace MappingInstaller
