#include "system/ProcessHandle.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

extern char** environ;

namespace System {
namespace {

int pidfdOpen(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

std::system_error systemError(int number, const char* what) {
    return std::system_error(number, std::generic_category(), what);
}

}  // namespace

std::optional<ProcessHandle> ProcessHandle::open(pid_t pid) {
    if (pid <= 0) return std::nullopt;
    const int descriptor = pidfdOpen(pid);
    if (descriptor < 0) return std::nullopt;
    return ProcessHandle(pid, descriptor);
}

ProcessHandle ProcessHandle::spawn(const std::filesystem::path& executable, const std::vector<std::string>& arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
    for (int stream = 0; stream <= 2; ++stream)
        posix_spawn_file_actions_addopen(&actions, stream, "/dev/null", stream == 0 ? O_RDONLY : O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    sigset_t all;
    sigset_t none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int result = posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (result != 0) throw systemError(result, "posix_spawn");
    // Our own child keeps its pid until we reap it, so this pidfd is surely its.
    const int descriptor = pidfdOpen(pid);
    if (descriptor < 0) {
        const int number = errno;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        throw systemError(number, "pidfd_open");
    }
    return ProcessHandle(pid, descriptor);
}

bool ProcessHandle::isAlive() {
    if (!descriptor_) return false;
    pollfd entry{descriptor_.get(), POLLIN, 0};
    int ready = 0;
    do {
        ready = poll(&entry, 1, 0);
    } while (ready < 0 && errno == EINTR);
    // The pidfd turns readable when the process ends, and only then. A poll
    // that failed tells nothing, and taking a live process for ended would
    // let a caller act on a program that still runs.
    if (ready <= 0 || (entry.revents & (POLLIN | POLLHUP)) == 0) return true;
    // Ended: reap it when it is our child (others are reaped by their parent).
    siginfo_t info{};
    waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(descriptor_.get()), &info, WEXITED | WNOHANG);
    return false;
}

bool ProcessHandle::signal(int number) const {
    return descriptor_ && syscall(SYS_pidfd_send_signal, descriptor_.get(), number, nullptr, 0) == 0;
}

std::optional<std::filesystem::path> ProcessHandle::executable() const {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/" + std::to_string(pid_) + "/exe", error);
    // The pid may have been handed on since we read it; the pidfd tells.
    if (error || !signal(0)) return std::nullopt;
    return path;
}

}  // namespace System
