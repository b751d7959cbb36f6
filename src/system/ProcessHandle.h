#pragma once

#include "system/FileDescriptor.h"

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace System {

// A process followed through its pidfd, never by a bare pid: a zombie is not
// alive, and a pid that the system hands to another process later is not ours.
class ProcessHandle {
public:
    // Opens a pidfd for a running process; none when it is already gone.
    static std::optional<ProcessHandle> open(pid_t pid);

    // Starts a detached process: a new session, default signal handling, an
    // empty signal mask, every descriptor above 2 closed and the standard
    // streams on /dev/null. arguments[0] is the program's name. Raises
    // std::system_error when it can't be started.
    static ProcessHandle spawn(const std::filesystem::path& executable, const std::vector<std::string>& arguments);

    pid_t pid() const { return pid_; }

    // False once the process has ended (a zombie included); a child of ours is
    // reaped at that moment.
    bool isAlive();

    // Sends a signal; false when the process is gone.
    bool signal(int number) const;

    // The executable the process runs, symbolic links resolved; none when gone.
    std::optional<std::filesystem::path> executable() const;

private:
    ProcessHandle(pid_t pid, int descriptor) : pid_(pid), descriptor_(descriptor) {}
    pid_t pid_ = 0;
    FileDescriptor descriptor_;
};

}  // namespace System
