#include "platform/WakeNotifier.h"

#include "platform/PlatformLog.h"

#include <QDBusError>

namespace Platform {
namespace {

const QString service = QStringLiteral("org.freedesktop.login1");
const QString path = QStringLiteral("/org/freedesktop/login1");
const QString interface = QStringLiteral("org.freedesktop.login1.Manager");
const QString signal = QStringLiteral("PrepareForSleep");

}  // namespace

LogindWakeNotifier::LogindWakeNotifier(QDBusConnection bus) : bus_(std::move(bus)) {}

LogindWakeNotifier::~LogindWakeNotifier() {
    if (listening_) bus_.disconnect(service, path, interface, signal, this, SLOT(prepareForSleep(bool)));
}

bool LogindWakeNotifier::start(std::function<void()> woke) {
    if (listening_) return true;
    if (!bus_.isConnected()) {
        qCDebug(platformLog) << "No system bus for logind's sleep signal:" << bus_.lastError().message();
        return false;
    }
    woke_ = std::move(woke);
    listening_ = bus_.connect(service, path, interface, signal, this, SLOT(prepareForSleep(bool)));
    if (!listening_) qCDebug(platformLog) << "Subscribing to logind's sleep signal failed:" << bus_.lastError().message();
    return listening_;
}

void LogindWakeNotifier::prepareForSleep(bool sleeping) {
    if (!sleeping && woke_) woke_();
}

}  // namespace Platform
