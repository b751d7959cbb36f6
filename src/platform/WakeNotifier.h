#pragma once

#include <QDBusConnection>
#include <QObject>

#include <functional>

namespace Platform {

// Tells when the machine woke from sleep.
class WakeNotifier {
public:
    virtual ~WakeNotifier() = default;
    // From now on `woke` runs on this thread after each wake. False when
    // there is nothing to listen to; then it never runs.
    virtual bool start(std::function<void()> woke) = 0;
};

// systemd-logind's PrepareForSleep(false) signal on the system bus. The
// match is dropped when the notifier is destroyed.
class LogindWakeNotifier final : public QObject, public WakeNotifier {
    Q_OBJECT
public:
    explicit LogindWakeNotifier(QDBusConnection bus = QDBusConnection::systemBus());
    ~LogindWakeNotifier() override;

    bool start(std::function<void()> woke) override;

private Q_SLOTS:
    void prepareForSleep(bool sleeping);

private:
    QDBusConnection bus_;
    std::function<void()> woke_;
    bool listening_ = false;
};

}  // namespace Platform
