#pragma once

// The peak memory a piece of work adds, measured in a child process (the
// test program's own peak would hide it): ru_maxrss after the work minus
// before it, in bytes; -1 when the child could not report.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>

namespace TestSupport {

// `prepare` runs in the child before the first measurement, `work` between the two.
inline std::int64_t peakAddedInChild(const std::function<void()>& prepare, const std::function<void()>& work) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        prepare();
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        work();
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        const std::int64_t added = (std::int64_t{after.ru_maxrss} - before.ru_maxrss) * 1024;
        [[maybe_unused]] const auto written = ::write(pipeEnds[1], &added, sizeof added);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    std::int64_t added = -1;
    if (::read(pipeEnds[0], &added, sizeof added) != sizeof added) added = -1;
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return added;
}

}  // namespace TestSupport
