#pragma once

#include "system/FileDescriptor.h"

#include <QDBusConnection>

#include <chrono>
#include <string>

namespace Platform {

// Keeps the machine from idle sleep while held.
class IdleInhibitor {
public:
    virtual ~IdleInhibitor() = default;
    // Takes the hold; false when the system refused it or did not answer.
    virtual bool take(const std::string& reason) = 0;
    virtual void release() = 0;
};

// systemd-logind's "idle" inhibitor lock: held as long as the descriptor that
// Inhibit() returns stays open.
class LogindIdleInhibitor final : public IdleInhibitor {
public:
    explicit LogindIdleInhibitor(QDBusConnection bus = QDBusConnection::systemBus(),
                                 std::chrono::milliseconds timeout = std::chrono::milliseconds(500));
    ~LogindIdleInhibitor() override;

    bool take(const std::string& reason) override;
    void release() override;

private:
    QDBusConnection bus_;
    std::chrono::milliseconds timeout_;
    System::FileDescriptor fd_;
};

}  // namespace Platform
