/*
 * Holds logind's idle lock through a descriptor received over D-Bus: take() asks for it, and
 * release() or the destructor lets it go. The descriptor held is the only record of the lock, so a
 * failed take() can be tried again.
 */
#include "platform/IdleInhibitor.h"

#include "platform/PlatformLog.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>

#include <fcntl.h>

namespace Platform {

LogindIdleInhibitor::LogindIdleInhibitor(QDBusConnection bus, std::chrono::milliseconds timeout)
    : bus_(std::move(bus)), timeout_(timeout) {}

LogindIdleInhibitor::~LogindIdleInhibitor() { release(); }

bool LogindIdleInhibitor::take(const std::string& reason) {
    // Holds are not counted: a second take() keeps the first lock and its reason, and one
    // release() ends it.
    if (fd_) return true;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
    call << QStringLiteral("idle") << QStringLiteral("Ostrel Bridge") << QString::fromStdString(reason)
         << QStringLiteral("block");
    // This blocks the calling thread, for at most about the timeout; no answer by then comes back
    // as an error message.
    const QDBusMessage reply = bus_.call(call, QDBus::Block, static_cast<int>(timeout_.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1) {
        qCDebug(platformLog) << "logind Inhibit failed:" << reply.errorName() << reply.errorMessage();
        return false;
    }
    const auto descriptor = qdbus_cast<QDBusUnixFileDescriptor>(reply.arguments().constFirst());
    if (!descriptor.isValid()) return false;
    // The reply's copy closes with the reply; ours stays open until release().
    fd_ = System::FileDescriptor(fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 0));
    return bool(fd_);
}

void LogindIdleInhibitor::release() { fd_ = System::FileDescriptor(); }

}  // namespace Platform
