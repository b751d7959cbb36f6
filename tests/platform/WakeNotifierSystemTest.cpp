/*
 * Plays logind on a private D-Bus bus and checks when the notifier calls back. The fixture starts
 * the bus, the test claims logind's service name before the notifier starts, and PrepareForSleep
 * signals go from one connection to the other. They arrive asynchronously, so the count is read
 * only after a wait.
 */
#include "platform/SystemTestSupport.h"
#include "platform/WakeNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace {

class WakeNotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        testApp();
        OSTREL_REQUIRE_PEER(!PrivateBus::program().isEmpty(), "dbus-daemon");
        ASSERT_TRUE(bus_.start());
    }

    void TearDown() override {
        // Qt keeps connections by name for the whole process; without this the next test would get
        // the old connection, to the bus of the test before.
        QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }

    QDBusConnection connection(const QString& name) { return QDBusConnection::connectToBus(bus_.address(), name); }

    static void prepareForSleep(QDBusConnection& logind, bool sleeping) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                                         QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        ASSERT_TRUE(logind.send(signal));
    }

    PrivateBus bus_;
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
    // The condition is never true, so this waits the full 100 ms and gives a wrong second call
    // time to arrive.
    runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(wakes, 1);

    // Destroyed, the notifier hears nothing more.
    notifier.reset();
    prepareForSleep(logind, false);
    runUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(wakes, 1);
}

TEST_F(WakeNotifierTest, WithoutABusThereIsNothingToListenTo) {
    Platform::LogindWakeNotifier notifier(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"), QStringLiteral("client")));
    EXPECT_FALSE(notifier.start([] {}));
}

}  // namespace
