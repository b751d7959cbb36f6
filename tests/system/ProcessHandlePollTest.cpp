#include "system/ProcessHandle.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>

// This program's own poll(): it fails as told before handing on to the C
// library's, so the handle meets the failures a signal or a short kernel
// allocation would give it.
namespace {
int failuresLeft = 0;
int failWith = 0;
int calls = 0;
}  // namespace

extern "C" int poll(struct pollfd* fds, nfds_t count, int timeout) {
    ++calls;
    if (failuresLeft > 0) {
        --failuresLeft;
        errno = failWith;
        return -1;
    }
    static const auto real = reinterpret_cast<int (*)(struct pollfd*, nfds_t, int)>(dlsym(RTLD_NEXT, "poll"));
    return real(fds, count, timeout);
}

namespace {

using System::ProcessHandle;

TEST(ProcessHandlePoll, AFailedPollNeverEndsALiveProcess) {
    struct Case {
        const char* program;
        bool ended;
        int error;
        int failures;
        bool alive;
        int polls;
    };
    const Case cases[] = {
        {"/bin/sleep", false, EINTR, 2, true, 3},   // interrupted: asked again
        {"/bin/true", true, EINTR, 1, false, 2},    // and the end is still seen
        {"/bin/sleep", false, ENOMEM, 1, true, 1},  // another error: still alive
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + std::to_string(c.error));
        ProcessHandle process = ProcessHandle::spawn(c.program, {c.program, "30"});
        if (c.ended) {
            siginfo_t info{};
            ASSERT_EQ(waitid(P_PID, static_cast<id_t>(process.pid()), &info, WEXITED | WNOWAIT), 0);
        }
        calls = 0;
        failWith = c.error;
        failuresLeft = c.failures;
        EXPECT_EQ(process.isAlive(), c.alive);
        EXPECT_EQ(calls, c.polls);

        failuresLeft = 0;
        process.signal(SIGKILL);
        while (process.isAlive()) {
        }
    }
}

}  // namespace
