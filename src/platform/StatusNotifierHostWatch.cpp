/*
 * Asks the watcher over D-Bus whether a host is registered and keeps the last answer, emitting
 * changed() when it differs. A new watcher owner, the host signals and the retry timer all lead to
 * ask(), whose reply comes back asynchronously to answered(). Each question takes a new number in
 * question_, so a late reply to an older one is dropped.
 */
#include "platform/StatusNotifierHostWatch.h"

#include "platform/StatusNotifierWatcher.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QTimer>

namespace Watcher = Platform::StatusNotifierWatcher;

namespace Platform {

StatusNotifierHostWatch::StatusNotifierHostWatch(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), retry_(new QTimer(this)) {
    // Without a bus nothing is connected or asked, so false is final, and no changed() tells of
    // it.
    if (!bus_.isConnected()) {
        available_ = false;
        return;
    }
    retry_->setSingleShot(true);
    connect(retry_, &QTimer::timeout, this, &StatusNotifierHostWatch::ask);
    auto* watcher = new QDBusServiceWatcher(Watcher::service, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                failures_ = 0;
                // A reply still pending concerns the former owner; the new number makes answered()
                // drop it.
                ++question_;
                if (owner.isEmpty()) {
                    retry_->stop();
                    set(false);
                } else {
                    retry_->start(Watcher::hostSettles);
                }
            });
    // Signals from whichever connection owns the watcher's name.
    bus_.connect(Watcher::service, Watcher::path, Watcher::service, QStringLiteral("StatusNotifierHostRegistered"), this,
                 SLOT(hostRegistered()));
    bus_.connect(Watcher::service, Watcher::path, Watcher::service, QStringLiteral("StatusNotifierHostUnregistered"), this,
                 SLOT(ask()));
    ask();
}

void StatusNotifierHostWatch::hostRegistered() {
    failures_ = 0;
    // Restarts the timer if it is already running, so a burst of registrations ends in one
    // question.
    retry_->start(Watcher::hostSettles);
}

void StatusNotifierHostWatch::ask() {
    QDBusMessage get = QDBusMessage::createMethodCall(Watcher::service, Watcher::path,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << Watcher::service << QStringLiteral("IsStatusNotifierHostRegistered");
    const quint64 question = ++question_;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(get, Watcher::callTimeout), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, question](QDBusPendingCallWatcher* reply) {
        reply->deleteLater();
        answered(reply->reply(), question);
    });
}

void StatusNotifierHostWatch::answered(const QDBusMessage& reply, quint64 question) {
    if (question != question_) return;
    if (reply.type() == QDBusMessage::ReplyMessage) {
        failures_ = 0;
        set(!reply.arguments().isEmpty() && reply.arguments().constFirst().value<QDBusVariant>().variant().toBool());
        return;
    }
    set(false);
    const QString error = reply.errorName();
    if (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") || failures_ >= Watcher::retries)
        return;
    // The delay doubles: firstRetry times 1, 2, 4 and so on, until failures_ reaches the limit.
    // After that only an owner change or a host signal leads to another question.
    retry_->start(Watcher::firstRetry << failures_++);
}

void StatusNotifierHostWatch::set(bool available) {
    // An empty available_ equals neither value, so the first answer emits changed() even when it
    // is false.
    if (available_ == available) return;
    available_ = available;
    emit changed();
}

}  // namespace Platform
