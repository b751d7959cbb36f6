#include "platform/SoundSwitchProcess.h"

#include "system/ProcessHandle.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace Platform {
namespace {

constexpr std::string_view kBundleName = "SoundSwitch.app";
constexpr std::string_view kProcessName = "SoundSwitch";

std::optional<fs::path> enclosingBundle(const fs::path& executable) {
    for (fs::path folder = executable.parent_path(); folder.has_relative_path(); folder = folder.parent_path()) {
        const std::string name = folder.filename().string();
        if (name.size() > 4 && name.ends_with(".app")) return folder;
    }
    return std::nullopt;
}

// The kernel marks the program of a process whose file was replaced or removed
// since it started (as an update of SoundSwitch does) with this suffix; the
// process is still that program.
constexpr std::string_view kReplacedSuffix = " (deleted)";

fs::path withoutReplacedSuffix(const fs::path& executable) {
    const std::string& text = executable.native();
    if (!text.ends_with(kReplacedSuffix)) return executable;
    return fs::path(text.substr(0, text.size() - kReplacedSuffix.size()));
}

// The process as SoundSwitch when it is the user's, has not ended and its
// bundle or executable carries SoundSwitch's name. The cheapest facts come
// first, since nearly every process fails: the owner of its folder (one stat,
// nothing opened) rules out other users' processes, the executable link (one
// readlink) the user's other programs, and only a candidate's stat and status
// are read. The folder's owner is the effective user, so the real user still
// decides for a candidate.
std::optional<RunningApplication> asApplication(const fs::path& root, uid_t user, pid_t pid) {
    if (System::readProcessOwner(root, pid) != user) return std::nullopt;
    std::optional<fs::path> executable = System::readProcessExecutable(root, pid);
    if (!executable) return std::nullopt;
    // Both names hold SoundSwitch's: a path without it is no candidate.
    if (executable->native().find(kProcessName) == std::string::npos) return std::nullopt;
    executable = withoutReplacedSuffix(*executable);
    const std::optional<fs::path> bundle = enclosingBundle(*executable);
    const bool named = (bundle && bundle->filename() == kBundleName) || executable->filename() == kProcessName;
    if (!named) return std::nullopt;
    const std::optional<System::ProcessStat> stat = System::readProcessStat(root, pid);
    if (!stat || stat->ended() || System::readProcessUser(root, pid) != user) return std::nullopt;
    return RunningApplication{
        {pid, stat->startTime}, bundle, executable, System::processStartDate(root, stat->startTime)};
}

// Any user's process whose kernel name is exactly SoundSwitch's and that has
// not ended; the name comes from the small comm file, stat only for a match.
bool namedSoundSwitch(const fs::path& root, pid_t pid) {
    if (System::readProcessName(root, pid) != kProcessName) return false;
    const std::optional<System::ProcessStat> stat = System::readProcessStat(root, pid);
    return stat && !stat->ended() && stat->name == kProcessName;
}

}  // namespace

ProcSoundSwitchProcesses::ProcSoundSwitchProcesses() : ProcSoundSwitchProcesses(System::procRoot, getuid()) {}

ProcSoundSwitchProcesses::ProcSoundSwitchProcesses(fs::path procRoot, uid_t user)
    : root_(std::move(procRoot)), user_(user) {}

std::optional<RunningApplication> ProcSoundSwitchProcesses::runningSoundSwitch() const {
    const std::optional<std::vector<pid_t>> pids = System::listProcesses(root_);
    if (!pids) return std::nullopt;
    for (const pid_t pid : *pids) {
        if (std::optional<RunningApplication> app = asApplication(root_, user_, pid)) return app;
    }
    return std::nullopt;
}

bool ProcSoundSwitchProcesses::soundSwitchIsRunning() const {
    const std::optional<std::vector<pid_t>> pids = System::listProcesses(root_);
    if (!pids) return true;
    // One pass answers both rules: which process matched first does not matter here.
    return std::any_of(pids->begin(), pids->end(), [&](pid_t pid) {
        return namedSoundSwitch(root_, pid) || asApplication(root_, user_, pid).has_value();
    });
}

bool ProcSoundSwitchProcesses::terminate(const RunningApplication& app) const {
    const std::optional<System::ProcessHandle> process = System::ProcessHandle::open(app.pid);
    // The pidfd pins whichever process holds the pid now; it is ours only if
    // that process still has the start time we recorded.
    return process && !hasEnded(app) && process->signal(SIGTERM);
}

bool ProcSoundSwitchProcesses::hasEnded(const RunningApplication& app) const { return System::hasEnded(root_, app); }

}  // namespace Platform
