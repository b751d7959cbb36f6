#pragma once

#include <QTimer>

#include <chrono>
#include <functional>

namespace Platform {

// A timer on this thread's event loop; tests hand in one they fire by hand.
class Timer {
public:
    virtual ~Timer() = default;
    // Runs `fire` after `interval`, again and again when repeating, until
    // stopped or destroyed. A new start replaces the last one.
    virtual void start(std::chrono::milliseconds interval, bool repeating, std::function<void()> fire) = 0;
    virtual void stop() = 0;
};

class QtTimer final : public Timer {
public:
    QtTimer();
    void start(std::chrono::milliseconds interval, bool repeating, std::function<void()> fire) override;
    void stop() override;

private:
    QTimer timer_;
    std::function<void()> fire_;
};

}  // namespace Platform
