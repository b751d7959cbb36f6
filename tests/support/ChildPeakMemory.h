#pragma once

// The peak memory a piece of work adds, measured in a child process (the
// test program's own peak would hide it): ru_maxrss after the work minus
// before it, in bytes; -1 when the child could not report.
//
// Under AddressSanitizer the resident size is mostly the sanitizer's own: a
// red zone around every block, freed blocks held back in quarantine, and the
// shadow memory of both. There the child counts instead the heap bytes the
// program itself holds, through the sanitizer's allocation hooks, so that a
// bound means the same in both builds.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#if defined(__SANITIZE_ADDRESS__)
#define OSTREL_HEAP_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OSTREL_HEAP_HOOKS 1
#endif
#endif

#ifdef OSTREL_HEAP_HOOKS
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace TestSupport {

#ifdef OSTREL_HEAP_HOOKS
namespace HeapCount {
inline std::atomic<std::int64_t> held{0};
inline std::atomic<std::int64_t> peak{0};

inline void allocated(const volatile void*, std::size_t size) {
    const std::int64_t now = held += static_cast<std::int64_t>(size);
    std::int64_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
}
inline void freed(const volatile void* p) { held -= static_cast<std::int64_t>(__sanitizer_get_allocated_size(p)); }

// Counts from here on, from zero (once in a process): a block made before and
// freed after counts below zero, as it lowers the resident size too.
inline void start() { __sanitizer_install_malloc_and_free_hooks(allocated, freed); }
}  // namespace HeapCount
#endif

// `prepare` runs in the child before the first measurement, `work` between the two.
inline std::int64_t peakAddedInChild(const std::function<void()>& prepare, const std::function<void()>& work) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        prepare();
#ifdef OSTREL_HEAP_HOOKS
        HeapCount::start();
        work();
        const std::int64_t added = HeapCount::peak.load();
#else
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        work();
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        const std::int64_t added = (std::int64_t{after.ru_maxrss} - before.ru_maxrss) * 1024;
#endif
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
