#pragma once

#include "system/FileDescriptor.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The process table under /proc, or under another folder laid out the same
// way (tests give a folder of links to their own children).
namespace System {

// Which process: the pid together with its start time. A later process that
// is handed the same pid is a different one.
struct ProcessIdentity {
    pid_t pid = 0;
    std::uint64_t startTime = 0;  // in clock ticks after boot, as the kernel counts it

    bool operator==(const ProcessIdentity&) const = default;
};

// What <root>/<pid>/stat says of a process.
struct ProcessStat {
    std::string name;  // the kernel's process name ("comm")
    char state = '?';
    std::uint64_t startTime = 0;
    bool kernelThread = false;  // a thread of the kernel itself: never a program's process

    // A zombie or a dead process: it has ended, only its entry is left.
    bool ended() const { return state == 'Z' || state == 'X' || state == 'x'; }
};

inline const std::filesystem::path procRoot = "/proc";

// Process ids under the root in ascending order; none when it cannot be listed.
std::optional<std::vector<pid_t>> listProcesses(const std::filesystem::path& root);

// One process as the listing of the root shows it: its pid and the inode
// number of its entry. The kernel numbers the folder of every new process
// afresh, so a pid handed on to a later process comes with another inode.
struct ProcessEntry {
    pid_t pid = 0;
    std::uint64_t inode = 0;

    bool operator==(const ProcessEntry&) const = default;
};

// listProcesses() with each entry's inode, from the listing alone.
std::optional<std::vector<ProcessEntry>> listProcessEntries(const std::filesystem::path& root);

// The table's folder held open, for reading many processes' files in a row:
// each is then found from it ("<pid>/comm") rather than from the root of the
// file system. The readers below take either the folder or its path.
class ProcessFolder {
public:
    explicit ProcessFolder(const std::filesystem::path& root);
    // False when the folder could not be opened: every read then fails.
    bool isOpen() const { return static_cast<bool>(fd_); }
    int fd() const { return fd_.get(); }

private:
    FileDescriptor fd_;
};

std::optional<std::vector<ProcessEntry>> listProcessEntries(const ProcessFolder& folder);
std::optional<ProcessStat> readProcessStat(const ProcessFolder& folder, pid_t pid);
std::optional<std::string> readProcessName(const ProcessFolder& folder, pid_t pid);
// The process's name file opened (invalid when it cannot be), and the name
// read from such a file from its start: the kernel writes the text afresh at
// each read, so a file kept open shows a rename or an exec, and once its
// process is gone it reads nothing, even when the pid is handed on.
FileDescriptor openProcessName(const ProcessFolder& folder, pid_t pid);
std::optional<std::string> readProcessName(const FileDescriptor& nameFile);
std::optional<uid_t> readProcessOwner(const ProcessFolder& folder, pid_t pid);
std::optional<std::filesystem::path> readProcessExecutable(const ProcessFolder& folder, pid_t pid);

std::optional<ProcessStat> readProcessStat(const std::filesystem::path& root, pid_t pid);

// The kernel's process name as <root>/<pid>/comm gives it: the same name as in
// stat, from a file the kernel writes far more cheaply.
std::optional<std::string> readProcessName(const std::filesystem::path& root, pid_t pid);

// The owner of the folder <root>/<pid>, by one stat with nothing opened: the
// process's effective user, or root for a process that may not be inspected.
std::optional<uid_t> readProcessOwner(const std::filesystem::path& root, pid_t pid);

// The real user id ("Uid:" in <root>/<pid>/status).
std::optional<uid_t> readProcessUser(const std::filesystem::path& root, pid_t pid);

// The target of <root>/<pid>/exe as the kernel gives it.
std::optional<std::filesystem::path> readProcessExecutable(const std::filesystem::path& root, pid_t pid);

// When a process with that start time started: the boot time ("btime" in
// <root>/stat) plus the ticks.
std::optional<std::chrono::system_clock::time_point> processStartDate(const std::filesystem::path& root,
                                                                      std::uint64_t startTicks);

// Whether that very process (same pid and start time) is gone or has ended.
bool hasEnded(const std::filesystem::path& root, const ProcessIdentity& process);

}  // namespace System
