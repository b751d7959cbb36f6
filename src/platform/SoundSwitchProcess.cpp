#include "platform/SoundSwitchProcess.h"

#include "platform/FileContents.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <csignal>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace Platform {
namespace {

constexpr std::string_view kBundleName = "SoundSwitch.app";
constexpr std::string_view kProcessName = "SoundSwitch";

template <typename Number>
std::optional<Number> parseNumber(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

struct ProcessStat {
    std::string name;  // the kernel's process name ("comm")
    char state = '?';
    std::uint64_t startTime = 0;

    bool ended() const { return state == 'Z' || state == 'X' || state == 'x'; }
};

// /proc/<pid>/stat: "pid (name) state ppid …", the name may itself hold ") ",
// so it ends at the last ')'. The start time is the 22nd field.
std::optional<ProcessStat> readStat(const fs::path& root, pid_t pid) {
    const std::optional<std::string> text = readRegularFile(root / std::to_string(pid) / "stat");
    if (!text) return std::nullopt;
    const auto open = text->find('(');
    const auto close = text->rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
    std::vector<std::string_view> fields;  // from field 3 (the state) on
    std::string_view rest = std::string_view(*text).substr(close + 1);
    while (fields.size() < 20) {
        const auto begin = rest.find_first_not_of(" \n");
        if (begin == std::string_view::npos) break;
        rest.remove_prefix(begin);
        const auto end = std::min(rest.find_first_of(" \n"), rest.size());
        fields.push_back(rest.substr(0, end));
        rest.remove_prefix(end);
    }
    constexpr std::size_t kStartTime = 22 - 3;
    if (fields.size() <= kStartTime || fields[0].size() != 1) return std::nullopt;
    const auto start = parseNumber<std::uint64_t>(fields[kStartTime]);
    if (!start) return std::nullopt;
    return ProcessStat{text->substr(open + 1, close - open - 1), fields[0][0], *start};
}

// The rest of the first line of a /proc file that starts with the key.
std::optional<std::string> lineAfter(const fs::path& file, std::string_view key) {
    const std::optional<std::string> text = readRegularFile(file);
    if (!text) return std::nullopt;
    std::istringstream lines(*text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.starts_with(key)) return line.substr(key.size());
    }
    return std::nullopt;
}

// The real user id, from the "Uid:" line of /proc/<pid>/status.
std::optional<uid_t> readUser(const fs::path& root, pid_t pid) {
    const std::optional<std::string> ids = lineAfter(root / std::to_string(pid) / "status", "Uid:");
    if (!ids) return std::nullopt;
    std::istringstream fields(*ids);
    std::string real;
    fields >> real;
    return parseNumber<uid_t>(real);
}

// Boot time (the "btime" line of /proc/stat) plus the start time in ticks.
std::optional<std::chrono::system_clock::time_point> launchDate(const fs::path& root, std::uint64_t startTicks) {
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    const std::optional<std::string> btime = lineAfter(root / "stat", "btime ");
    const auto boot = btime ? parseNumber<std::int64_t>(*btime) : std::nullopt;
    if (!boot || ticksPerSecond <= 0) return std::nullopt;
    const auto sinceBoot = std::chrono::milliseconds(static_cast<std::int64_t>(startTicks) * 1000 / ticksPerSecond);
    return std::chrono::system_clock::time_point(std::chrono::seconds(*boot)) + sinceBoot;
}

// Process ids under the root in ascending order; none when it cannot be listed.
std::optional<std::vector<pid_t>> listProcesses(const fs::path& root) {
    std::error_code error;
    fs::directory_iterator it(root, error);
    if (error) return std::nullopt;
    std::vector<pid_t> pids;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (const auto pid = parseNumber<pid_t>(it->path().filename().string()); pid && *pid > 0) {
            pids.push_back(*pid);
        }
    }
    if (error) return std::nullopt;
    std::sort(pids.begin(), pids.end());
    return pids;
}

std::optional<fs::path> enclosingBundle(const fs::path& executable) {
    for (fs::path folder = executable.parent_path(); folder.has_relative_path(); folder = folder.parent_path()) {
        const std::string name = folder.filename().string();
        if (name.size() > 4 && name.ends_with(".app")) return folder;
    }
    return std::nullopt;
}

// The process as SoundSwitch when it is the user's and its bundle or executable
// carries SoundSwitch's name. The executable is looked at before the owner:
// most processes fail the name test, and reading it is the cheaper of the two.
std::optional<RunningApplication> asApplication(const fs::path& root, uid_t user, pid_t pid, const ProcessStat& stat) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink((root / std::to_string(pid) / "exe").c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return std::nullopt;
    const fs::path executable(std::string(target, static_cast<std::size_t>(length)));
    const std::optional<fs::path> bundle = enclosingBundle(executable);
    const bool named = (bundle && bundle->filename() == kBundleName) || executable.filename() == kProcessName;
    if (!named || readUser(root, pid) != user) return std::nullopt;
    return RunningApplication{pid, stat.startTime, bundle, executable, launchDate(root, stat.startTime)};
}

}  // namespace

ProcSoundSwitchProcesses::ProcSoundSwitchProcesses() : ProcSoundSwitchProcesses("/proc", getuid()) {}

ProcSoundSwitchProcesses::ProcSoundSwitchProcesses(fs::path procRoot, uid_t user)
    : root_(std::move(procRoot)), user_(user) {}

std::optional<RunningApplication> ProcSoundSwitchProcesses::runningSoundSwitch() const {
    const std::optional<std::vector<pid_t>> pids = listProcesses(root_);
    if (!pids) return std::nullopt;
    for (const pid_t pid : *pids) {
        const std::optional<ProcessStat> stat = readStat(root_, pid);
        if (!stat || stat->ended()) continue;
        if (std::optional<RunningApplication> app = asApplication(root_, user_, pid, *stat)) return app;
    }
    return std::nullopt;
}

bool ProcSoundSwitchProcesses::soundSwitchIsRunning() const {
    const std::optional<std::vector<pid_t>> pids = listProcesses(root_);
    if (!pids) return true;
    // One pass answers both rules: which process matched first does not matter here.
    return std::any_of(pids->begin(), pids->end(), [&](pid_t pid) {
        const std::optional<ProcessStat> stat = readStat(root_, pid);
        return stat && !stat->ended() &&
               (stat->name == kProcessName || asApplication(root_, user_, pid, *stat).has_value());
    });
}

bool ProcSoundSwitchProcesses::terminate(const RunningApplication& app) const {
    // Called through syscall(): this glibc's <sys/pidfd.h> cannot be used from C++.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, app.pid, 0));
    if (fd < 0) return false;
    // The descriptor pins whichever process holds the pid now; it is ours
    // only if that process still has the start time we recorded.
    bool sent = false;
    if (!hasEnded(app)) sent = ::syscall(SYS_pidfd_send_signal, fd, SIGTERM, nullptr, 0) == 0;
    close(fd);
    return sent;
}

bool ProcSoundSwitchProcesses::hasEnded(const RunningApplication& app) const {
    const std::optional<ProcessStat> stat = readStat(root_, app.pid);
    return !stat || stat->ended() || stat->startTime != app.startTime;
}

}  // namespace Platform
