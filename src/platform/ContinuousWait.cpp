/*
 * Times one wait by two means: an event loop timer, and a deadline on a clock that also counts
 * sleep. Whichever comes first, the timer firing or a wake that finds the deadline passed, leads
 * to end(), which takes the callback away before running it, so one wait cannot report twice.
 */
#include "platform/ContinuousWait.h"

#include <time.h>

namespace Platform {

std::chrono::nanoseconds continuousNow() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

ContinuousWait::ContinuousWait(std::unique_ptr<Timer> timer, Clock clock, std::unique_ptr<WakeNotifier> wake)
    : timer_(std::move(timer)), clock_(std::move(clock)), wake_(std::move(wake)) {
    if (wake_) wake_->start([this] { woke(); });
}

void ContinuousWait::start(std::chrono::milliseconds span, std::function<void()> done) {
    done_ = std::move(done);
    deadline_ = clock_() + span;
    // The timer never fires early: it counts on a clock that sleep stops.
    timer_->start(span, false, [this] { end(); });
}

void ContinuousWait::stop() {
    done_ = nullptr;
    timer_->stop();
}

std::unique_ptr<ContinuousWait> ContinuousWait::live() {
    return std::make_unique<ContinuousWait>(std::make_unique<QtTimer>(), &continuousNow,
                                            std::make_unique<LogindWakeNotifier>());
}

void ContinuousWait::woke() {
    // done_ doubles as the sign that a wait is running; without one a wake means nothing.
    if (!done_) return;
    // Rounded up so that the timer is not set short of the deadline: 0.4 ms left becomes 1 ms.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - clock_());
    if (left.count() <= 0) {
        end();
    } else {
        timer_->start(left, false, [this] { end(); });
    }
}

void ContinuousWait::end() {
    timer_->stop();
    // Taken first: `done` may start the next wait.
    const auto done = std::move(done_);
    done_ = nullptr;
    if (done) done();
}

}  // namespace Platform
