#include "platform/ContinuousWait.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace std::chrono_literals;

// What the wait set its timer to, and the wake it listens to.
struct Record {
    std::optional<std::chrono::milliseconds> timer;  // none while stopped
    std::function<void()> fire;
    std::function<void()> wake;
};

class FakeTimer final : public Platform::Timer {
public:
    explicit FakeTimer(Record& record) : record_(record) {}
    void start(std::chrono::milliseconds interval, bool, std::function<void()> fire) override {
        record_.timer = interval;
        record_.fire = std::move(fire);
    }
    void stop() override { record_.timer.reset(); }

private:
    Record& record_;
};

class FakeWake final : public Platform::WakeNotifier {
public:
    explicit FakeWake(Record& record) : record_(record) {}
    bool start(std::function<void()> woke) override {
        record_.wake = std::move(woke);
        return true;
    }

private:
    Record& record_;
};

// Time spent asleep counts: the event loop's timer, which sleep stops, is
// set again for what is left after each wake, or the wait ends at the wake.
TEST(ContinuousWait, AWakeEndsTheWaitWhoseSpanPassedInSleepElseSetsTheTimerForWhatIsLeft) {
    Record record;
    std::chrono::nanoseconds now = 100s;
    Platform::ContinuousWait wait(
        std::make_unique<FakeTimer>(record), [&] { return now; }, std::make_unique<FakeWake>(record));
    int done = 0;
    wait.start(20s, [&] { ++done; });
    EXPECT_EQ(record.timer, 20s);

    now += 12s + 500ms;  // asleep: the timer did not fire
    record.wake();
    EXPECT_EQ(done, 0);
    EXPECT_EQ(record.timer, 7500ms);

    now += 7500ms;
    record.wake();
    EXPECT_EQ(done, 1);
    EXPECT_EQ(record.timer, std::nullopt);
    record.wake();
    EXPECT_EQ(done, 1);

    // The timer ends a wait the computer stayed awake through; a stopped one
    // hears no wake.
    wait.start(5s, [&] { ++done; });
    record.fire();
    EXPECT_EQ(done, 2);
    wait.start(5s, [&] { ++done; });
    wait.stop();
    now += 1h;
    record.wake();
    EXPECT_EQ(done, 2);
}

}  // namespace
