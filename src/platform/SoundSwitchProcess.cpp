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

// The process as SoundSwitch when it is the user's and its bundle or executable
// carries SoundSwitch's name. The executable is looked at before the owner:
// most processes fail the name test, and reading it is the cheaper of the two.
std::optional<RunningApplication> asApplication(const fs::path& root, uid_t user, pid_t pid,
                                                const System::ProcessStat& stat) {
    std::optional<fs::path> executable = System::readProcessExecutable(root, pid);
    if (!executable) return std::nullopt;
    executable = withoutReplacedSuffix(*executable);
    const std::optional<fs::path> bundle = enclosingBundle(*executable);
    const bool named = (bundle && bundle->filename() == kBundleName) || executable->filename() == kProcessName;
    if (!named || System::readProcessUser(root, pid) != user) return std::nullopt;
    return RunningApplication{
        {pid, stat.startTime}, bundle, executable, System::processStartDate(root, stat.startTime)};
}

}  // namespace

ProcSoundSwitchProcesses::ProcSoundSwitchProcesses() : ProcSoundSwitchProcesses(System::procRoot, getuid()) {}

ProcSoundSwitchProcesses::ProcSoundSwitchProcesses(fs::path procRoot, uid_t user)
    : root_(std::move(procRoot)), user_(user) {}

std::optional<RunningApplication> ProcSoundSwitchProcesses::runningSoundSwitch() const {
    const std::optional<std::vector<pid_t>> pids = System::listProcesses(root_);
    if (!pids) return std::nullopt;
    for (const pid_t pid : *pids) {
        const std::optional<System::ProcessStat> stat = System::readProcessStat(root_, pid);
        if (!stat || stat->ended()) continue;
        if (std::optional<RunningApplication> app = asApplication(root_, user_, pid, *stat)) return app;
    }
    return std::nullopt;
}

bool ProcSoundSwitchProcesses::soundSwitchIsRunning() const {
    const std::optional<std::vector<pid_t>> pids = System::listProcesses(root_);
    if (!pids) return true;
    // One pass answers both rules: which process matched first does not matter here.
    return std::any_of(pids->begin(), pids->end(), [&](pid_t pid) {
        const std::optional<System::ProcessStat> stat = System::readProcessStat(root_, pid);
        return stat && !stat->ended() &&
               (stat->name == kProcessName || asApplication(root_, user_, pid, *stat).has_value());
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
