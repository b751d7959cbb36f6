/*
 * Reads a process table laid out like /proc: the listing of pids, and a process's stat, comm,
 * status, exe and owner. Most readers come in pairs, where the one given a path opens a
 * ProcessFolder for that single call and passes it to the one that works from the open folder with
 * relative paths. A reader that fails gives an empty optional, so a process that vanishes between
 * the listing and a read is an ordinary result. The start time from stat tells apart two processes
 * that had the same pid.
 */
#include "system/ProcessTable.h"

#include "system/FileContents.h"
#include "system/FolderEntries.h"
#include "system/Numbers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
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
    return listProcessEntries(ProcessFolder(root));
}

ProcessFolder::ProcessFolder(const fs::path& root) : fd_(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}

std::optional<std::vector<ProcessEntry>> listProcessEntries(const ProcessFolder& folder) {
    // The descriptor keeps its place between listings, so without this rewind a second one would
    // start at the end. That place belongs to the open folder, not to the call: run one listing at
    // a time on it.
    if (!folder.isOpen() || ::lseek(folder.fd(), 0, SEEK_SET) != 0) return std::nullopt;
    std::vector<ProcessEntry> entries;
    const std::error_code error =
        visitFolderEntries(folder.fd(), [&entries](std::string_view name, std::uint64_t inode) {
            // Only a name that is a number as a whole passes: "self" and "12a" are dropped, and so
            // is "0".
            if (const auto pid = parseNumber<pid_t>(name); pid && *pid > 0) entries.push_back({*pid, inode});
        });
    if (error) return std::nullopt;
    std::sort(entries.begin(), entries.end(),
              [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; });
    return entries;
}

namespace {

// "<pid>/<name>", the path of a process's file inside the table's folder.
struct ProcessFile {
    // Names must stay short: after a ten-digit pid, the slash and the closing NUL, 28 of the 40
    // characters are left.
    ProcessFile(pid_t pid, std::string_view name) {
        const auto end = std::to_chars(path, path + 16, pid).ptr;
        *end = '/';
        std::memcpy(end + 1, name.data(), name.size());
        end[1 + name.size()] = '\0';
    }
    char path[40];
};

// The whole of a small file of the table. Opened non-blocking, so that a
// pipe planted in a stand-in table cannot block; a file larger than any the
// kernel writes there is refused.
std::optional<std::string> readSmallFile(const ProcessFolder& folder, pid_t pid, std::string_view name) {
    // The temporary ProcessFile lives until the whole expression is done, so its path holds during
    // the call.
    const FileDescriptor fd(::openat(folder.fd(), ProcessFile(pid, name).path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) return std::nullopt;
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return text;
        text.append(chunk, static_cast<std::size_t>(got));
        // Checked after each chunk, so memory stays bounded even for a file that never ends.
        if (text.size() > 64 * 1024) return std::nullopt;
    }
}

// "pid (name) state ppid …": the name may itself hold ") ", so it ends at the
// last ')'. The flags are the 9th field, the start time the 22nd.
std::optional<ProcessStat> parseStat(const std::string& text) {
    const auto open = text.find('(');
    // For "7 (a) b) S 1" the outer brackets are at 2 and 7, which gives the name "a) b" and leaves
    // " S 1" for the fields.
    const auto close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
    std::vector<std::string_view> fields;  // from field 3 (the state) on
    std::string_view rest = std::string_view(text).substr(close + 1);
    // Twenty fields, 3 to 22, reach the start time; the rest of the line is not split.
    while (fields.size() < 20) {
        const auto begin = rest.find_first_not_of(" \n");
        if (begin == std::string_view::npos) break;
        rest.remove_prefix(begin);
        // npos is larger than any size, so a last field with nothing after it runs to the end of
        // the text.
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
    // For example, 69238848 is 0x4208040 and holds the bit; 4194304 is 0x400000 and does not.
    const auto flags = parseNumber<std::uint64_t>(fields[kFlags]).value_or(0);
    return ProcessStat{text.substr(open + 1, close - open - 1), fields[0][0], *start, (flags & kKernelThread) != 0};
}

}  // namespace

std::optional<ProcessStat> readProcessStat(const ProcessFolder& folder, pid_t pid) {
    const std::optional<std::string> text = readSmallFile(folder, pid, "stat");
    if (!text) return std::nullopt;
    return parseStat(*text);
}

std::optional<ProcessStat> readProcessStat(const fs::path& root, pid_t pid) {
    return readProcessStat(ProcessFolder(root), pid);
}

FileDescriptor openProcessName(const ProcessFolder& folder, pid_t pid) {
    return FileDescriptor(::openat(folder.fd(), ProcessFile(pid, "comm").path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
}

std::optional<std::string> readProcessName(const FileDescriptor& nameFile) {
    if (!nameFile) return std::nullopt;
    // The name is at most 15 bytes and a newline.
    char text[64];
    // Reading at offset 0 leaves the file's position alone, so the same descriptor can be read
    // again and again.
    const ssize_t length = ::pread(nameFile.get(), text, sizeof text, 0);
    if (length <= 0 || text[length - 1] != '\n') return std::nullopt;
    return std::string(text, static_cast<std::size_t>(length - 1));
}

std::optional<std::string> readProcessName(const ProcessFolder& folder, pid_t pid) {
    return readProcessName(openProcessName(folder, pid));
}

std::optional<std::string> readProcessName(const fs::path& root, pid_t pid) {
    return readProcessName(ProcessFolder(root), pid);
}

std::optional<uid_t> readProcessOwner(const ProcessFolder& folder, pid_t pid) {
    struct stat info {};
    char name[16];
    *std::to_chars(name, name + 15, pid).ptr = '\0';
    // Without AT_SYMLINK_NOFOLLOW a link is followed, so in a folder of links the owner is that of
    // the target.
    if (::fstatat(folder.fd(), name, &info, 0) != 0) return std::nullopt;
    return info.st_uid;
}

std::optional<uid_t> readProcessOwner(const fs::path& root, pid_t pid) {
    return readProcessOwner(ProcessFolder(root), pid);
}

std::optional<uid_t> readProcessUser(const fs::path& root, pid_t pid) {
    const std::optional<std::string> ids = lineAfter(root / std::to_string(pid) / "status", "Uid:");
    if (!ids) return std::nullopt;
    std::istringstream fields(*ids);
    std::string real;
    // The line holds the real, effective, saved and file system ids, parted by tabs; >> skips the
    // leading tab and stops after the first, so "\t1000\t0\t0\t0" gives "1000".
    fields >> real;
    return parseNumber<uid_t>(real);
}

std::optional<fs::path> readProcessExecutable(const ProcessFolder& folder, pid_t pid) {
    char target[PATH_MAX];
    const ssize_t length = ::readlinkat(folder.fd(), ProcessFile(pid, "exe").path, target, sizeof target);
    // readlinkat cuts a long target without an error and adds no NUL, so a completely filled
    // buffer is taken as cut off and refused.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return std::nullopt;
    return fs::path(std::string(target, static_cast<std::size_t>(length)));
}

std::optional<fs::path> readProcessExecutable(const fs::path& root, pid_t pid) {
    return readProcessExecutable(ProcessFolder(root), pid);
}

std::optional<std::chrono::system_clock::time_point> processStartDate(const fs::path& root, std::uint64_t startTicks) {
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    // The key includes the space, because parseNumber accepts nothing before the digits.
    const std::optional<std::string> btime = lineAfter(root / "stat", "btime ");
    const auto boot = btime ? parseNumber<std::int64_t>(*btime) : std::nullopt;
    if (!boot || ticksPerSecond <= 0) return std::nullopt;
    // Multiplying first keeps the part below a second: 250 ticks at 100 per second give 2500 ms,
    // where dividing first would give 2000.
    const auto sinceBoot = std::chrono::milliseconds(static_cast<std::int64_t>(startTicks) * 1000 / ticksPerSecond);
    return std::chrono::system_clock::time_point(std::chrono::seconds(*boot)) + sinceBoot;
}

bool hasEnded(const fs::path& root, const ProcessIdentity& process) {
    // A stat that cannot be read or parsed counts as ended, whatever the reason. A different start
    // time means that the pid now belongs to a later process.
    const std::optional<ProcessStat> stat = readProcessStat(root, process.pid);
    return !stat || stat->ended() || stat->startTime != process.startTime;
}

}  // namespace System
