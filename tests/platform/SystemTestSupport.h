#pragma once

#include "support/TestApplication.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

// A system test whose peer (daemon, program) is missing skips on a developer's
// machine and fails under CI, where every peer must be there.
#define OSTREL_REQUIRE_PEER(present, what)                                       \
    do {                                                                         \
        if (!(present)) {                                                        \
            if (std::getenv("CI") != nullptr) FAIL() << (what) << " is missing"; \
            GTEST_SKIP() << (what) << " is missing";                             \
        }                                                                        \
    } while (false)

// Runs this thread's events until `done` holds or the time is up.
template <typename Predicate>
bool runUntil(Predicate done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    testApp();
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A D-Bus daemon of a test's own, stopped when the object goes.
class PrivateBus {
public:
    // The daemon's program; empty when it is not installed.
    static QString program() { return QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")); }

    ~PrivateBus() {
        daemon_.kill();
        daemon_.waitForFinished();
    }

    // Starts the daemon and waits for its address; false when that fails.
    bool start() {
        daemon_.start(program(),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!daemon_.waitForStarted() || !runUntil([&] { return daemon_.canReadLine(); })) return false;
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        return true;
    }

    const QString& address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};
