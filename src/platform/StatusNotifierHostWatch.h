#pragma once

#include <QDBusConnection>
#include <QObject>

#include <optional>

class QDBusMessage;
class QTimer;

namespace Platform {

// Whether the session has a StatusNotifierItem host: a watcher that owns
// org.kde.StatusNotifierWatcher and says a host is registered with it. It
// is asked, and followed as watchers and hosts come and go, without ever
// waiting on the bus: a slow or stuck bus only delays the answer.
class StatusNotifierHostWatch final : public QObject {
    Q_OBJECT
public:
    explicit StatusNotifierHostWatch(QDBusConnection bus, QObject* parent = nullptr);

    // None until the bus has answered, or failed to; false without a bus.
    std::optional<bool> available() const { return available_; }

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    void ask();
    void hostRegistered();

private:
    void answered(const QDBusMessage& reply, quint64 question);
    void set(bool available);

    QDBusConnection bus_;
    QTimer* retry_;
    std::optional<bool> available_;
    // Counts the questions asked: only the latest one's answer counts.
    quint64 question_ = 0;
    int failures_ = 0;
};

}  // namespace Platform
