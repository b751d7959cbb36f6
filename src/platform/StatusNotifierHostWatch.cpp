#include "platform/StatusNotifierHostWatch.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QTimer>

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

// A watcher that has just taken its name answers a moment later: it is
// asked again, less and less often, a few times. A call that takes longer
// than this counts as no host.
constexpr int callTimeout = 2000;
constexpr int retries = 6;
constexpr int firstRetry = 200;

}  // namespace

namespace Platform {

StatusNotifierHostWatch::StatusNotifierHostWatch(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)), retry_(new QTimer(this)) {
    if (!bus_.isConnected()) {
        available_ = false;
        return;
    }
    retry_->setSingleShot(true);
    connect(retry_, &QTimer::timeout, this, &StatusNotifierHostWatch::ask);
    auto* watcher = new QDBusServiceWatcher(watcherService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                failures_ = 0;
                retry_->stop();
                if (owner.isEmpty()) {
                    ++question_;
                    set(false);
                } else {
                    ask();
                }
            });
    // Signals from whichever connection owns the watcher's name.
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        bus_.connect(watcherService, watcherPath, watcherService, QString::fromLatin1(signal), this, SLOT(ask()));
    ask();
}

void StatusNotifierHostWatch::ask() {
    QDBusMessage get = QDBusMessage::createMethodCall(watcherService, watcherPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    const quint64 question = ++question_;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(get, callTimeout), this);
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
        error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") || failures_ >= retries)
        return;
    retry_->start(firstRetry << failures_++);
}

void StatusNotifierHostWatch::set(bool available) {
    if (available_ == available) return;
    available_ = available;
    emit changed();
}

}  // namespace Platform
