#pragma once

#include "system/FileDescriptor.h"
#include "system/ProcessTable.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace Platform {

// One running copy of SoundSwitch, known by its process identity (pid and
// start time).
struct RunningApplication : System::ProcessIdentity {
    std::optional<std::filesystem::path> bundle;  // nearest enclosing "….app" folder
    std::optional<std::filesystem::path> executable;
    std::optional<std::chrono::system_clock::time_point> launchDate;

    bool operator==(const RunningApplication&) const = default;
};

// Whether SoundSwitch runs, and the running copy itself.
class SoundSwitchProcesses {
public:
    virtual ~SoundSwitchProcesses() = default;

    // The first of the current user's processes, in pid order, whose bundle
    // folder is named exactly "SoundSwitch.app" or whose executable is named
    // exactly "SoundSwitch".
    virtual std::optional<RunningApplication> runningSoundSwitch() const = 0;

    // runningSoundSwitch(), or else any process of any user whose name is
    // exactly "SoundSwitch". Zombies do not count. When the process table
    // cannot be read the answer is true: nothing is written on an unknown state.
    virtual bool soundSwitchIsRunning() const = 0;

    // Asks the application to quit (SIGTERM) without waiting. False when it
    // has already ended or the request could not be sent.
    virtual bool terminate(const RunningApplication& app) const = 0;

    // Whether that very process (same pid and start time) is gone or a zombie.
    virtual bool hasEnded(const RunningApplication& app) const = 0;
};

// The process table under /proc (or another folder laid out the same way).
// It is read afresh on every question, but what a process can never stop
// being is remembered for as long as that process lives: a kernel thread or
// an ended process is never SoundSwitch, so after the first look at it only
// the listing names it. Every other process is looked at on every question;
// its name file stays open between questions (up to a limit), so that each
// look reads it once instead of opening, reading and closing it.
class ProcSoundSwitchProcesses final : public SoundSwitchProcesses {
public:
    ProcSoundSwitchProcesses();  // /proc, the real user id
    ProcSoundSwitchProcesses(std::filesystem::path procRoot, uid_t user);

    std::optional<RunningApplication> runningSoundSwitch() const override;
    bool soundSwitchIsRunning() const override;
    bool terminate(const RunningApplication& app) const override;
    bool hasEnded(const RunningApplication& app) const override;

private:
    // Whether the process answers the question; true ends the walk. At the
    // first look at a process its stat comes along.
    struct Seen;
    using Look = std::function<bool(const System::ProcessFolder& folder, pid_t pid, Seen& seen,
                                    const std::optional<System::ProcessStat>& firstStat)>;
    // Walks the table in pid order, skipping the processes known never to be
    // SoundSwitch: whether a look answered true, none when the table cannot
    // be listed.
    std::optional<bool> walk(const Look& look) const;
    // The process's name, read through its kept name file when it has one.
    std::optional<std::string> name(const System::ProcessFolder& folder, pid_t pid, Seen& seen) const;
    bool namedSoundSwitch(const System::ProcessFolder& folder, pid_t pid, Seen& seen,
                          const std::optional<System::ProcessStat>& firstStat) const;

    std::filesystem::path root_;
    uid_t user_;

    struct Seen {
        std::uint64_t inode = 0;  // of the process's entry: another process, another inode
        bool never = false;       // a kernel thread or an ended process
        std::uint64_t walk = 0;   // the last walk that listed it
        // Its "comm" file, open for as long as the process lives. It belongs
        // to that process: once the process is gone it reads nothing, even
        // when the pid is handed on.
        System::FileDescriptor nameFile;
    };
    mutable std::mutex mutex_;
    mutable std::unordered_map<pid_t, Seen> seen_;
    mutable std::uint64_t walks_ = 0;
    // Name files kept open at most: a share of the descriptors this process may open.
    std::size_t nameFilesKept_ = 0;
    mutable std::size_t nameFilesOpen_ = 0;
};

}  // namespace Platform
