#pragma once

#include "platform/Timer.h"
#include "platform/WakeNotifier.h"

#include <chrono>
#include <functional>
#include <memory>

namespace Platform {

// Now on a clock that keeps counting while the computer sleeps
// (CLOCK_BOOTTIME), from an arbitrary origin.
std::chrono::nanoseconds continuousNow();

// A wait measured on a clock that keeps counting while the computer sleeps.
// The event loop's timers stand still during sleep, so after each wake the
// wait is measured again: it ends then when its span has passed meanwhile,
// else its timer is set for what is left.
class ContinuousWait {
public:
    using Clock = std::function<std::chrono::nanoseconds()>;

    // `wake` may be null: then only the timer ends the wait.
    ContinuousWait(std::unique_ptr<Timer> timer, Clock clock, std::unique_ptr<WakeNotifier> wake);

    // Runs `done` once, `span` from now. A new start replaces the last.
    void start(std::chrono::milliseconds span, std::function<void()> done);
    void stop();

    // This machine's: the event loop's timer, continuousNow() and logind's wake signal.
    static std::unique_ptr<ContinuousWait> live();

private:
    void woke();
    void end();

    std::unique_ptr<Timer> timer_;
    Clock clock_;
    std::unique_ptr<WakeNotifier> wake_;
    std::chrono::nanoseconds deadline_{};
    std::function<void()> done_;  // set while waiting
};

}  // namespace Platform
