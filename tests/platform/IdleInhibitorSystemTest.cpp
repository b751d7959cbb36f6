/*
 * Runs LogindIdleInhibitor against a fake login manager on a private D-Bus daemon. The fake lives
 * on its own thread, so it can answer even while the test thread is blocked in a call. Each lock
 * is a pipe whose write end goes to the client, and a hang-up at the read end tells the test that
 * the client let go. SetUp starts the daemon and the thread, and startLogind then publishes the
 * fake; a test that leaves out that step sees a bus without a login manager.
 */
#include "platform/IdleInhibitor.h"
#include "platform/SystemTestSupport.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <mutex>

namespace {

// Stands in for systemd-logind: each Inhibit() hands out the write end of a
// pipe and keeps the read end, which hangs up once every copy is closed.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    ~FakeLogind() override {
        for (int fd : readEnds_) ::close(fd);
    }

    std::vector<QStringList> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    // Polls with a zero timeout, so it reports the state of this moment and callers wait through
    // runUntil. The index follows the order of the Inhibit calls, and at() throws for one that was
    // never made.
    bool released(std::size_t index) const {
        std::lock_guard lock(mutex_);
        pollfd p{readEnds_.at(index), POLLIN, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0;
    }

public slots:
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why, const QString& mode) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return {};
        // The original write end has to be closed as well, or the read end would not hang up after
        // the client drops its lock.
        QDBusUnixFileDescriptor handed(fds[1]);  // keeps its own copy
        ::close(fds[1]);
        // D-Bus delivers this call on the logind thread while the test reads from its own, so both
        // vectors grow under one lock and the same index means the same call in each.
        std::lock_guard lock(mutex_);
        calls_.push_back({what, who, why, mode});
        readEnds_.push_back(fds[0]);
        return handed;
    }

private:
    mutable std::mutex mutex_;
    std::vector<QStringList> calls_;
    std::vector<int> readEnds_;
};

class IdleInhibitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        testApp();
        OSTREL_REQUIRE_PEER(!PrivateBus::program().isEmpty(), "dbus-daemon");
        ASSERT_TRUE(bus_.start());
        logindThread_.start();
    }

    void TearDown() override {
        if (logind_) {
            QDBusConnection::disconnectFromBus(QStringLiteral("logind"));
            logind_.reset();
        }
        // Qt keeps connections by name for the whole process. Dropping the name makes the next
        // test's connectToBus open a new connection to its own daemon instead of returning this
        // one.
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        logindThread_.quit();
        logindThread_.wait();
    }

    void startLogind() {
        logind_ = std::make_unique<FakeLogind>();
        logind_->moveToThread(&logindThread_);
        auto bus = QDBusConnection::connectToBus(bus_.address(), QStringLiteral("logind"));
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.login1")));
        ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/login1"), logind_.get(),
                                       QDBusConnection::ExportAllSlots));
    }

    QDBusConnection client() { return QDBusConnection::connectToBus(bus_.address(), QStringLiteral("client")); }

    PrivateBus bus_;
    QThread logindThread_;
    std::unique_ptr<FakeLogind> logind_;
};

TEST_F(IdleInhibitorTest, HoldsTheIdleLockUntilReleasedOrDestroyed) {
    startLogind();
    const std::string reason = "Ostrel Pad is connected: SoundSwitch stops hearing MIDI after the Mac sleeps.";
    {
        Platform::LogindIdleInhibitor inhibitor(client());
        ASSERT_TRUE(inhibitor.take(reason));
        EXPECT_TRUE(inhibitor.take(reason));  // already held: no second lock
        ASSERT_EQ(logind_->calls().size(), 1u);
        EXPECT_EQ(logind_->calls()[0], (QStringList{"idle", "Ostrel Bridge", QString::fromStdString(reason), "block"}));
        EXPECT_FALSE(logind_->released(0));

        inhibitor.release();
        EXPECT_TRUE(runUntil([&] { return logind_->released(0); }));

        // The first lock was given up, so this take must make a second call, which gets index 1.
        ASSERT_TRUE(inhibitor.take(reason));
        ASSERT_EQ(logind_->calls().size(), 2u);
    }
    EXPECT_TRUE(runUntil([&] { return logind_->released(1); }));  // destruction lets go too
}

TEST_F(IdleInhibitorTest, ReportsFailureWhenNoLogindAnswers) {
    Platform::LogindIdleInhibitor inhibitor(client());
    EXPECT_FALSE(inhibitor.take("reason"));
}

}  // namespace

#include "IdleInhibitorSystemTest.moc"
