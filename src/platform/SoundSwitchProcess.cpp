#include "platform/SoundSwitchProcess.h"

#include "system/ProcessHandle.h"

#include <sys/resource.h>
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
// first, since nearly every process fails: the executable link (one readlink,
// refused for another user's process unless we are root) rules out every
// program whose path lacks SoundSwitch's name, the owner of its folder (one
// stat) another user's candidate, and only then are stat and status read. The
// folder's owner is the effective user, so the real user still decides.
std::optional<RunningApplication> asApplication(const System::ProcessFolder& folder, const fs::path& root, uid_t user,
                                                pid_t pid) {
    std::optional<fs::path> executable = System::readProcessExecutable(folder, pid);
    if (!executable) return std::nullopt;
    // Both names hold SoundSwitch's: a path without it is no candidate.
    if (executable->native().find(kProcessName) == std::string::npos) return std::nullopt;
    if (System::readProcessOwner(folder, pid) != user) return std::nullopt;
    executable = withoutReplacedSuffix(*executable);
    const std::optional<fs::path> bundle = enclosingBundle(*executable);
    const bool named = (bundle && bundle->filename() == kBundleName) || executable->filename() == kProcessName;
    if (!named) return std::nullopt;
    const std::optional<System::ProcessStat> stat = System::readProcessStat(folder, pid);
    if (!stat || stat->ended() || System::readProcessUser(root, pid) != user) return std::nullopt;
    return RunningApplication{
        {pid, stat->startTime}, bundle, executable, System::processStartDate(root, stat->startTime)};
}

// The inode numbers /proc gives an entry it could not look up (1) or that a
// folder without inodes gives (0): they name no process.
constexpr std::uint64_t kNoInode = 1;

}  // namespace

ProcSoundSwitchProcesses::ProcSoundSwitchProcesses() : ProcSoundSwitchProcesses(System::procRoot, getuid()) {}

ProcSoundSwitchProcesses::ProcSoundSwitchProcesses(fs::path procRoot, uid_t user)
    : root_(std::move(procRoot)), user_(user) {
    // A quarter of what the process may open, at most 256: the rest of the
    // application never runs short, and a machine with more processes has
    // the others' names opened and closed at each look.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0)
        nameFilesKept_ = static_cast<std::size_t>(std::min<rlim_t>(limit.rlim_cur / 4, 256));
}

// Any user's process whose kernel name is exactly SoundSwitch's and that has
// not ended; the name comes from the small comm file, stat only for a match.
// At the first look at a process its stat, read already, answers alone.
bool ProcSoundSwitchProcesses::namedSoundSwitch(const System::ProcessFolder& folder, pid_t pid, Seen& seen,
                                                const std::optional<System::ProcessStat>& firstStat) const {
    if (firstStat) return firstStat->name == kProcessName && !firstStat->ended();
    if (name(folder, pid, seen) != kProcessName) return false;
    const std::optional<System::ProcessStat> stat = System::readProcessStat(folder, pid);
    return stat && !stat->ended() && stat->name == kProcessName;
}

std::optional<std::string> ProcSoundSwitchProcesses::name(const System::ProcessFolder& folder, pid_t pid,
                                                          Seen& seen) const {
    if (!seen.nameFile && nameFilesOpen_ < nameFilesKept_) {
        seen.nameFile = System::openProcessName(folder, pid);
        if (seen.nameFile) ++nameFilesOpen_;
    }
    if (!seen.nameFile) return System::readProcessName(folder, pid);
    return System::readProcessName(seen.nameFile);
}

std::optional<bool> ProcSoundSwitchProcesses::walk(const Look& look) const {
    // Every process's files are found from the folder, opened once per walk.
    const System::ProcessFolder folder(root_);
    const std::optional<std::vector<System::ProcessEntry>> entries = System::listProcessEntries(folder);
    if (!entries) return std::nullopt;
    const std::lock_guard lock(mutex_);
    const std::uint64_t walk = ++walks_;
    nameFilesOpen_ = static_cast<std::size_t>(
        std::count_if(seen_.begin(), seen_.end(), [](const auto& item) { return bool(item.second.nameFile); }));
    for (const System::ProcessEntry& entry : *entries) {
        Seen& seen = seen_[entry.pid];
        std::optional<System::ProcessStat> firstStat;
        if (seen.walk == 0 || seen.inode != entry.inode) {
            // A process not seen before: its stat tells whether it can ever be
            // SoundSwitch. One whose stat cannot be read, or whose entry has
            // no inode to tell it from a later process, is looked at as usual
            // and afresh the next time.
            firstStat = System::readProcessStat(folder, entry.pid);
            const bool identified = firstStat && entry.inode > kNoInode;
            seen = Seen{
                identified ? entry.inode : 0, identified && (firstStat->kernelThread || firstStat->ended()), 0, {}};
        }
        seen.walk = walk;
        if (seen.never) continue;
        if (look(folder, entry.pid, seen, firstStat)) return true;
    }
    std::erase_if(seen_, [walk](const auto& item) { return item.second.walk != walk; });
    return false;
}

std::optional<RunningApplication> ProcSoundSwitchProcesses::runningSoundSwitch() const {
    std::optional<RunningApplication> app;
    walk([&](const System::ProcessFolder& folder, pid_t pid, Seen&, const std::optional<System::ProcessStat>&) {
        app = asApplication(folder, root_, user_, pid);
        return app.has_value();
    });
    return app;
}

bool ProcSoundSwitchProcesses::soundSwitchIsRunning() const {
    // One pass answers both rules: which process matched first does not matter here.
    return walk([&](const System::ProcessFolder& folder, pid_t pid, Seen& seen,
                    const std::optional<System::ProcessStat>& firstStat) {
               return namedSoundSwitch(folder, pid, seen, firstStat) ||
                      asApplication(folder, root_, user_, pid).has_value();
           })
        .value_or(true);
}

bool ProcSoundSwitchProcesses::terminate(const RunningApplication& app) const {
    const std::optional<System::ProcessHandle> process = System::ProcessHandle::open(app.pid);
    // The pidfd pins whichever process holds the pid now; it is ours only if
    // that process still has the start time we recorded.
    return process && !hasEnded(app) && process->signal(SIGTERM);
}

bool ProcSoundSwitchProcesses::hasEnded(const RunningApplication& app) const { return System::hasEnded(root_, app); }

}  // namespace Platform
