#include "platform/SystemTestSupport.h"
#include "platform/WakeNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QStandardPaths>

namespace {

class WakeNotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        testApp();
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        OSTREL_REQUIRE_PEER(!daemon.isEmpty(), "dbus-daemon");
        bus_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        ASSERT_TRUE(bus_.waitForStarted());
        ASSERT_TRUE(runUntil([&] { return bus_.canReadLine(); }));
        address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    }

    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        bus_.kill();
        bus_.waitForFinished();
    }

    QDBusConnection connection(const QString& name) { return QDBusConnection::connectToBus(address_, name); }

    static void prepareForSleep(QDBusConnection& logind, bool sleeping) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        ASSERT_TRUE(logind.send(signal));
    }

    QProcess bus_;
    QString address_;
};

TEST_F(WakeNotifierTest, RunsOnceForEachWakeAndNotWhenGoingToSleep) {
    auto logind = connection(QStringLiteral("logind"));
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));

    int wakes = 0;
    auto notifier = std::make_unique<Platform::LogindWakeNotifier>(connection(QStringLiteral("client")));
    ASSERT_TRUE(notifier->start([&] { ++wakes; }));

    prepareForSleep(logind, true);
    prepareForSleep(logind, false);
    ASSERT_TRUE(runUntil([&] { return wakes == 1; }));
    runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(wakes, 1);

    // Destroyed, the notifier hears nothing more.
    notifier.reset();
    prepareForSleep(logind, false);
    runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(wakes, 1);
}

TEST_F(WakeNotifierTest, WithoutABusThereIsNothingToListenTo) {
    Platform::LogindWakeNotifier notifier(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"),
                                                                        QStringLiteral("client")));
    EXPECT_FALSE(notifier.start([] {}));
}

}  // namespace
