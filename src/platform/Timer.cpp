#include "platform/Timer.h"

namespace Platform {

QtTimer::QtTimer() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
        if (fire_) fire_();
    });
}

void QtTimer::start(std::chrono::milliseconds interval, bool repeating, std::function<void()> fire) {
    fire_ = std::move(fire);
    timer_.setSingleShot(!repeating);
    timer_.start(interval);
}

void QtTimer::stop() { timer_.stop(); }

}  // namespace Platform
