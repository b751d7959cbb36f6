/*
 * Lets a test drive a server that works on a thread of its own and wait for what it reports.
 * ServerTest::make() swaps in the fakes and sends the server's log lines and snapshots to the
 * Recorder, whose mutex and condition variable hand them to the waiting test. Orders go the other
 * way through FakePublishers, which queues reports for the server's thread, and through atomics
 * that the clocks and the inhibitor read. A test calls make() first, then startListening(), whose
 * port the Pads need.
 */
#pragma once

// A BridgeServer with fake platform services and a clock of its own, and Pads
// that connect to it over loopback.

#include "platform/SystemTestSupport.h"
#include "sync/BridgeServer.h"

#include <QTcpSocket>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace ServerTesting {

using namespace std::chrono_literals;
using Snapshot = BridgeServer::Snapshot;

// What the server reported, gathered from its thread.
class Recorder {
public:
    void log(const std::string& line) {
        std::lock_guard lock(mutex_);
        logs_.push_back(line);
        changed_.notify_all();
    }
    void change(const Snapshot& snapshot) {
        std::lock_guard lock(mutex_);
        snapshots_.push_back(snapshot);
        changed_.notify_all();
    }

    template <typename Predicate>
    bool waitFor(Predicate done, std::chrono::milliseconds limit = 10s) {
        // The predicate runs with mutex_ held, so it must look only at the lists passed to it:
        // calling logs() or last() in it would lock the same mutex twice. It is tried before the
        // first sleep, so reports that came earlier count too.
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return done(logs_, snapshots_); });
    }
    bool waitForLog(const std::string& line, std::size_t times = 1) {
        // Counts over the whole history, so a test waiting for a repeat passes the total: 2 for
        // the second occurrence.
        return waitFor([&](const auto& logs, const auto&) { return count(logs, line) >= times; });
    }
    // Until the latest snapshot satisfies the predicate.
    template <typename Predicate>
    bool waitForSnapshot(Predicate done) {
        // Only the newest snapshot is tested; a state that has already been replaced when the
        // waiter wakes is missed.
        return waitFor(
            [&](const auto&, const auto& snapshots) { return !snapshots.empty() && done(snapshots.back()); });
    }
    bool waitForClients(std::size_t n) {
        return waitForSnapshot([&](const Snapshot& s) { return s.clients.size() == n; });
    }

    std::vector<std::string> logs() const {
        std::lock_guard lock(mutex_);
        return logs_;
    }
    std::vector<Snapshot> snapshots() const {
        std::lock_guard lock(mutex_);
        return snapshots_;
    }
    Snapshot last() const {
        std::lock_guard lock(mutex_);
        return snapshots_.empty() ? Snapshot{} : snapshots_.back();
    }
    std::size_t count(const std::string& line) const {
        std::lock_guard lock(mutex_);
        return count(logs_, line);
    }

private:
    // Takes no lock, which lets waitForLog() use it inside a predicate.
    static std::size_t count(const std::vector<std::string>& logs, const std::string& line) {
        return static_cast<std::size_t>(std::count(logs.begin(), logs.end(), line));
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> logs_;
    std::vector<Snapshot> snapshots_;
};

// Publishers the server made; a test reports their states on the server thread.
class FakePublishers {
public:
    // A plain bool that start() reads on the server's thread, so a test sets it before starting
    // the server.
    bool reportAtStart = true;  // ready and registered as soon as started

    Platform::ServicePublisherFactory factory() {
        // The factory and each Fake point back to this object, which must therefore outlive the
        // server.
        return [this] { return std::make_unique<Fake>(*this); };
    }

    std::size_t made() const {
        std::lock_guard lock(mutex_);
        return made_;
    }
    std::string lastName() const {
        std::lock_guard lock(mutex_);
        return lastName_;
    }
    // Goes up after the handlers and the port are stored, so a test that needs either waits for
    // this count and not for made().
    std::size_t started() const {
        std::lock_guard lock(mutex_);
        return started_;
    }
    std::uint16_t lastPort() const {
        std::lock_guard lock(mutex_);
        return lastPort_;
    }
    // Reports through the newest live publisher.
    void state(Platform::ServicePublisher::State state, Platform::ServicePublisher::Error error = {}) {
        withNewest([=](Fake& fake) { fake.handlers.state(state, error); });
    }
    void registration(bool added) {
        withNewest([=](Fake& fake) { fake.handlers.registration(added); });
    }

private:
    struct Fake : Platform::ServicePublisher {
        explicit Fake(FakePublishers& owner) : owner(owner) {
            std::lock_guard lock(owner.mutex_);
            ++owner.made_;
            owner.live_.push_back(this);
        }
        ~Fake() override {
            // Once this has run, withNewest() can no longer pick the dying publisher. Reports
            // already queued are dropped by Qt when context is destroyed.
            std::lock_guard lock(owner.mutex_);
            std::erase(owner.live_, this);
        }
        void start(const std::string& name, const std::string&, std::uint16_t port, Handlers started) override {
            handlers = std::move(started);
            {
                std::lock_guard lock(owner.mutex_);
                owner.lastName_ = name;
                owner.lastPort_ = port;
                ++owner.started_;
            }
            // Queued, so the server hears of ready and registered after start() has returned,
            // never from within it.
            if (owner.reportAtStart) {
                QMetaObject::invokeMethod(
                    &context,
                    [this] {
                        handlers.state(State::ready, {});
                        handlers.registration(true);
                    },
                    Qt::QueuedConnection);
            }
        }
        FakePublishers& owner;
        Handlers handlers;
        QObject context;  // lives on the server thread, like the publisher
    };

    template <typename Report>
    void withNewest(Report report) {
        // Held while the call is queued, so the publisher can't be destroyed between being picked
        // and being used. The report itself runs later without the lock, so a handler may make or
        // destroy publishers, which lock this mutex too.
        std::lock_guard lock(mutex_);
        if (live_.empty()) return;
        Fake* fake = live_.back();
        QMetaObject::invokeMethod(
            &fake->context, [fake, report] { report(*fake); }, Qt::QueuedConnection);
    }

    mutable std::mutex mutex_;
    std::size_t made_ = 0;
    std::string lastName_;
    std::uint16_t lastPort_ = 0;
    std::size_t started_ = 0;
    std::vector<Fake*> live_;
};

struct FakeInhibitor : Platform::IdleInhibitor {
    // Kept apart from the inhibitor, which the server owns, so a test can still read the counts
    // when the inhibitor is gone.
    struct Counts {
        std::atomic<int> takes{0};
        std::atomic<int> releases{0};
        std::atomic<bool> refuse{false};
    };
    explicit FakeInhibitor(Counts& counts) : counts(counts) {}
    bool take(const std::string&) override {
        // A refused take is not counted: takes holds only those that were granted.
        if (counts.refuse) return false;
        ++counts.takes;
        return true;
    }
    void release() override { ++counts.releases; }
    Counts& counts;
};

// A machine without SoundSwitch: the server follows no project.
struct NoSoundSwitch : Platform::SoundSwitchPreferences {
    std::optional<std::string> soundSwitchPath() const override { return std::nullopt; }
    std::optional<std::int64_t> performanceSceneIndex() const override { return std::nullopt; }
    std::optional<std::vector<std::string>> ignoredMIDIDeviceList() const override { return std::nullopt; }
};

inline BridgeServer::Tuning fastTuning() {
    BridgeServer::Tuning tuning;
    tuning.helloPublishDelay = 30ms;
    tuning.listenerRetryDelay = 50ms;
    return tuning;
}

// A Pad: a blocking loopback client on the test thread.
class Pad {
public:
    // `from` is the loopback address the Pad connects from (any of 127.0.0.0/8).
    explicit Pad(std::uint16_t port, const QHostAddress& host = QHostAddress(QHostAddress::LocalHost),
                 const QHostAddress& from = {}) {
        // Must come before connecting to have an effect; port 0 leaves the choice of port to the
        // system.
        if (!from.isNull()) socket_.bind(from, 0);
        socket_.connectToHost(host, port);
        connected_ = socket_.waitForConnected(5000);
    }

    bool connected() const { return connected_; }

    std::optional<std::string> line(int timeoutMs = 5000) {
        // One read may bring only part of a line, so it waits until a newline is there. The
        // timeout applies to each wait, not to the whole line; a timeout or a closed connection
        // gives nullopt.
        while (!socket_.canReadLine()) {
            if (!socket_.waitForReadyRead(timeoutMs)) return std::nullopt;
        }
        QByteArray line = socket_.readLine();
        line.chop(1);
        return line.toStdString();
    }

    void send(const std::string& bytes) {
        socket_.write(bytes.data(), static_cast<qint64>(bytes.size()));
        // write() only fills Qt's buffer; the wait pushes the bytes out without an event loop.
        socket_.waitForBytesWritten(5000);
    }

    // Whether the server ends the connection within the time.
    bool closedByServer(int timeoutMs = 5000) {
        // Asked first because waitForDisconnected() answers false for a socket that is already
        // unconnected.
        if (socket_.state() == QAbstractSocket::UnconnectedState) return true;
        return socket_.waitForDisconnected(timeoutMs);
    }

    QTcpSocket& socket() { return socket_; }

private:
    QTcpSocket socket_;
    bool connected_ = false;
};

class ServerTest : public ::testing::Test {
protected:
    void SetUp() override { testApp(); }
    // A derived fixture's members are destroyed before those of this class, so the server has to
    // go here, while everything its callbacks and services use still exists.
    void TearDown() override { server.reset(); }

    void make(BridgeServer::Tuning tuning = fastTuning(),
              const std::function<void(BridgeServer::Services&)>& customise = {}) {
        auto services = BridgeServer::Services::live();
        services.publisher = publishers.factory();
        services.inhibitor = [this] { return std::make_unique<FakeInhibitor>(inhibitions); };
        services.hostName = [] { return std::string("Studio"); };
        // Each reading is a second later than the one before (1'700'000'001, then 1'700'000'002),
        // so no two send times are equal and their order shows.
        services.now = [this] { return BridgeStatus::Date(std::chrono::seconds(1'700'000'000 + ++clockTicks)); };
        // Stands still until a test adds to steadyMs; adding 60'000 lets a minute pass without
        // waiting.
        services.steadyNow = [this] {
            return std::chrono::steady_clock::time_point(std::chrono::milliseconds(steadyMs.load()));
        };
        // Read here once, so a test that wants other preferences sets them before make().
        services.preferences = preferences;
        // Runs after the fakes are in place, so a test can replace any of them.
        if (customise) customise(services);
        server = std::make_unique<BridgeServer>(std::nullopt, std::move(services), tuning);
        server->onLog = [this](const std::string& line) { recorder.log(line); };
        server->onChange = [this](const Snapshot& snapshot) { recorder.change(snapshot); };
    }

    // Starts the server and waits until it listens; answers its port.
    std::uint16_t startListening() {
        // Taken before the start: after a stop and a restart, snapshots of the earlier run must
        // not pass for the new one.
        const std::size_t before = recorder.snapshots().size();
        server->start();
        EXPECT_TRUE(recorder.waitFor([&](const auto&, const auto& snapshots) {
            return snapshots.size() > before && snapshots.back().listening && snapshots.back().port;
        }));  // a snapshot published after this start
        return recorder.last().port.value_or(0);
    }

    // A Pad that has said hello and that the server has published; each with a hello of its own.
    std::unique_ptr<Pad> connectPad(std::uint16_t port,
                                    const QHostAddress& host = QHostAddress(QHostAddress::LocalHost)) {
        auto pad = std::make_unique<Pad>(port, host);
        // EXPECT and not ASSERT, because ASSERT works only in functions that return void; a Pad
        // that failed is still returned.
        EXPECT_TRUE(pad->connected());
        // The number makes the hello unique ("1.1", then "1.2"), so the wait below ends for this
        // Pad and not for another one already published.
        const auto hello = AppHello::make(AppHello::Route::usb, "1." + std::to_string(++padsMade));
        pad->send(hello.encodedLine());
        EXPECT_TRUE(recorder.waitForSnapshot([&](const Snapshot& s) {
            return std::any_of(s.clients.begin(), s.clients.end(),
                               [&](const BridgeServer::Client& c) { return c.hello == hello; });
        }));
        return pad;
    }

    Recorder recorder;
    FakePublishers publishers;
    FakeInhibitor::Counts inhibitions;
    std::atomic<std::int64_t> clockTicks{0};
    std::atomic<std::int64_t> steadyMs{1'000'000};
    int padsMade = 0;
    std::shared_ptr<const Platform::SoundSwitchPreferences> preferences = std::make_shared<NoSoundSwitch>();
    // Declared last, so it is destroyed before the members above that it refers to.
    std::unique_ptr<BridgeServer> server;
};

// Two calls with the same argument give equal statuses; true and false differ in the one route's
// online flag alone.
inline BridgeStatus status(bool online) {
    BridgeStatus s;
    s.soundSwitchRunning = true;
    s.routes = {BridgeStatus::RouteStatus::make(BridgeStatus::RouteStatus::Kind::usb, "iPad", online,
                                                BridgeStatus::RouteStatus::Install::installed)};
    s.bridgeVersion = "1.0.0";
    return s;
}

inline std::vector<std::int64_t> ids(const Snapshot& snapshot) {
    std::vector<std::int64_t> out;
    for (const auto& client : snapshot.clients) out.push_back(client.id);
    return out;
}

}  // namespace ServerTesting
