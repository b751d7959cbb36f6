#include "system/ProcessTable.h"

#include "system/FileContents.h"
#include "system/Numbers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <sstream>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace System {
namespace {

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

}  // namespace

std::optional<std::vector<pid_t>> listProcesses(const fs::path& root) {
    const std::optional<std::vector<ProcessEntry>> entries = listProcessEntries(root);
    if (!entries) return std::nullopt;
    std::vector<pid_t> pids;
    pids.reserve(entries->size());
    for (const ProcessEntry& entry : *entries) pids.push_back(entry.pid);
    return pids;
}

std::optional<std::vector<ProcessEntry>> listProcessEntries(const fs::path& root) {
    DIR* folder = ::opendir(root.c_str());
    if (folder == nullptr) return std::nullopt;
    std::vector<ProcessEntry> entries;
    errno = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (const auto pid = parseNumber<pid_t>(std::string_view(entry->d_name)); pid && *pid > 0)
            entries.push_back({*pid, static_cast<std::uint64_t>(entry->d_ino)});
        errno = 0;
    }
    const bool failed = errno != 0;
    ::closedir(folder);
    if (failed) return std::nullopt;
    std::sort(entries.begin(), entries.end(),
              [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
    return entries;
}

// "pid (name) state ppid …": the name may itself hold ") ", so it ends at the
// last ')'. The flags are the 9th field, the start time the 22nd.
std::optional<ProcessStat> readProcessStat(const fs::path& root, pid_t pid) {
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
    constexpr std::size_t kFlags = 9 - 3;
    constexpr std::size_t kStartTime = 22 - 3;
    if (fields.size() <= kStartTime || fields[0].size() != 1) return std::nullopt;
    const auto start = parseNumber<std::uint64_t>(fields[kStartTime]);
    if (!start) return std::nullopt;
    // PF_KTHREAD; a flags field that does not read as a number marks nothing.
    constexpr std::uint64_t kKernelThread = 0x00200000;
    const auto flags = parseNumber<std::uint64_t>(fields[kFlags]).value_or(0);
    return ProcessStat{text->substr(open + 1, close - open - 1), fields[0][0], *start, (flags & kKernelThread) != 0};
}

std::optional<std::string> readProcessName(const fs::path& root, pid_t pid) {
    // Opened non-blocking, so that a pipe planted in a stand-in table cannot
    // block; the name is at most 15 bytes and a newline.
    const int fd = ::open((root / std::to_string(pid) / "comm").c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    char text[64];
    const ssize_t length = ::read(fd, text, sizeof text);
    ::close(fd);
    if (length <= 0 || text[length - 1] != '\n') return std::nullopt;
    return std::string(text, static_cast<std::size_t>(length - 1));
}

std::optional<uid_t> readProcessOwner(const fs::path& root, pid_t pid) {
    struct stat info {};
    if (::stat((root / std::to_string(pid)).c_str(), &info) != 0) return std::nullopt;
    return info.st_uid;
}

std::optional<uid_t> readProcessUser(const fs::path& root, pid_t pid) {
    const std::optional<std::string> ids = lineAfter(root / std::to_string(pid) / "status", "Uid:");
    if (!ids) return std::nullopt;
    std::istringstream fields(*ids);
    std::string real;
    fields >> real;
    return parseNumber<uid_t>(real);
}

std::optional<fs::path> readProcessExecutable(const fs::path& root, pid_t pid) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink((root / std::to_string(pid) / "exe").c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return std::nullopt;
    return fs::path(std::string(target, static_cast<std::size_t>(length)));
}

std::optional<std::chrono::system_clock::time_point> processStartDate(const fs::path& root, std::uint64_t startTicks) {
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    const std::optional<std::string> btime = lineAfter(root / "stat", "btime ");
    const auto boot = btime ? parseNumber<std::int64_t>(*btime) : std::nullopt;
    if (!boot || ticksPerSecond <= 0) return std::nullopt;
    const auto sinceBoot = std::chrono::milliseconds(static_cast<std::int64_t>(startTicks) * 1000 / ticksPerSecond);
    return std::chrono::system_clock::time_point(std::chrono::seconds(*boot)) + sinceBoot;
}

bool hasEnded(const fs::path& root, const ProcessIdentity& process) {
    const std::optional<ProcessStat> stat = readProcessStat(root, process.pid);
    return !stat || stat->ended() || stat->startTime != process.startTime;
}

}  // namespace System
