#include "sync/BridgeServerFixture.h"

#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTcpServer>

#include <sys/socket.h>

#include <set>
#include <thread>

namespace {

using namespace ServerTesting;

std::optional<BridgeStatus> statusLine(Pad& pad) {
    const auto line = pad.line();
    return line ? BridgeStatus::decode(*line) : std::nullopt;
}

TEST_F(ServerTest, StatusGoesOutOnChangeOnlyEachCopyWithItsOwnTime) {
    make();
    const auto port = startListening();
    auto early = connectPad(port);  // nothing to send yet: no library, no status

    server->setStatus(status(true));
    const auto first = statusLine(*early);  // the first line it ever gets
    ASSERT_TRUE(first);
    EXPECT_EQ(first->routes, status(true).routes);
    ASSERT_TRUE(first->sentAt);

    auto late = connectPad(port);  // gets the stored status once ready
    const auto onConnect = statusLine(*late);
    ASSERT_TRUE(onConnect);
    EXPECT_EQ(onConnect->routes, status(true).routes);
    EXPECT_GT(onConnect->sentAt, first->sentAt);

    server->setStatus(status(true));   // the same status: nothing is sent
    server->setStatus(status(false));  // one route's online flag differs: sent to every Pad
    const auto a = statusLine(*early);
    const auto b = statusLine(*late);
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(a->routes[0].online);
    EXPECT_FALSE(b->routes[0].online);
    EXPECT_NE(a->sentAt, b->sentAt);
    EXPECT_GT(std::min(a->sentAt, b->sentAt), onConnect->sentAt);
}

// The status is encoded once; each Pad's copy carries its own send time and nothing else of its own.
TEST_F(ServerTest, EveryPadGetsTheSameStatusBytesSaveItsSendTime) {
    make();
    const auto port = startListening();
    std::vector<std::unique_ptr<Pad>> pads;
    for (int i = 0; i < 3; ++i) pads.push_back(connectPad(port));
    BridgeStatus sent = status(true);
    sent.routes.push_back(BridgeStatus::RouteStatus::make(BridgeStatus::RouteStatus::Kind::wifi, "Session\n1", true,
                                                          BridgeStatus::RouteStatus::Install::missing));
    server->setStatus(sent);

    std::set<std::optional<BridgeStatus::Date>> times;
    for (auto& pad : pads) {
        const auto line = pad->line();
        ASSERT_TRUE(line);
        const auto decoded = BridgeStatus::decode(*line);
        ASSERT_TRUE(decoded && decoded->sentAt);
        BridgeStatus expected = sent;
        expected.sentAt = decoded->sentAt;
        EXPECT_EQ(*line + "\n", expected.encodedLine());
        times.insert(decoded->sentAt);
    }
    EXPECT_EQ(times.size(), pads.size());
}

TEST_F(ServerTest, LoopbackPeersAreThisMac) {
    make();
    const auto port = startListening();
    auto v4 = connectPad(port, QHostAddress(QHostAddress::LocalHost));
    auto v6 = std::make_unique<Pad>(port, QHostAddress(QHostAddress::LocalHostIPv6));
    if (!v6->connected()) GTEST_SKIP() << "no IPv6 loopback here";
    v6->send(AppHello::make(AppHello::Route::usb, "1.0").encodedLine());
    ASSERT_TRUE(recorder.waitForClients(2));
    for (const auto& client : recorder.last().clients) EXPECT_EQ(client.address, "this Mac");
}

TEST_F(ServerTest, PadsAreNumberedAcrossDisconnectsAndRestarts) {
    make();
    auto port = startListening();
    auto one = connectPad(port);
    auto two = connectPad(port);
    auto three = connectPad(port);
    two.reset();
    ASSERT_TRUE(recorder.waitForClients(2));
    EXPECT_EQ(ids(recorder.last()), (std::vector<std::int64_t>{1, 3}));
    auto four = connectPad(port);
    ASSERT_TRUE(recorder.waitForClients(3));
    EXPECT_EQ(ids(recorder.last()), (std::vector<std::int64_t>{1, 3, 4}));

    server->stop();
    ASSERT_TRUE(
        recorder.waitForSnapshot([](const Snapshot& s) { return s.clients.empty() && !s.listening && !s.advertised; }));
    EXPECT_TRUE(one->closedByServer());
    EXPECT_EQ(recorder.count("Ostrel Pad disconnected (this Mac)."), 1u);  // Pad two only: stop() ends quietly

    port = startListening();
    auto five = connectPad(port);
    ASSERT_TRUE(recorder.waitForClients(1));
    EXPECT_EQ(ids(recorder.last()), std::vector<std::int64_t>{5});
}

TEST_F(ServerTest, OneDisconnectLineAndOnePublishPerPadHoweverItEnds) {
    make();
    const auto port = startListening();
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "closed");
        const std::size_t linesBefore = recorder.count("Ostrel Pad disconnected (this Mac).");
        auto pad = connectPad(port);
        const std::size_t accepted = recorder.snapshots().size();
        if (reset) {
            const linger abortive{1, 0};
            setsockopt(static_cast<int>(pad->socket().socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive,
                       sizeof abortive);
            pad->socket().abort();
        } else {
            pad->socket().disconnectFromHost();
        }
        ASSERT_TRUE(recorder.waitForLog("Ostrel Pad disconnected (this Mac).", linesBefore + 1));
        auto barrier = connectPad(port);  // whatever the ended socket still signals is handled by now
        barrier.reset();
        ASSERT_TRUE(recorder.waitForLog("Ostrel Pad disconnected (this Mac).", linesBefore + 2));
        ASSERT_TRUE(recorder.waitForClients(0));

        EXPECT_EQ(recorder.count("Ostrel Pad disconnected (this Mac)."), linesBefore + 2);
        const auto snapshots = recorder.snapshots();
        const auto empty = std::count_if(snapshots.begin() + static_cast<std::ptrdiff_t>(accepted), snapshots.end(),
                                         [](const Snapshot& s) { return s.clients.empty(); });
        EXPECT_EQ(empty, 2) << "one publish for each of the two Pads leaving";
    }
}

TEST_F(ServerTest, HelloLinesAreKeptLoggedWhenTheRouteChangesAndPublishedLater) {
    make();
    const auto port = startListening();
    Pad pad(port);  // counted from its first hello on
    auto helloOf = [&] { return recorder.last().clients.at(0).hello; };
    auto waitForHello = [&](const AppHello& hello) {
        return recorder.waitForSnapshot(
            [&](const Snapshot& s) { return s.clients.size() == 1 && s.clients[0].hello == hello; });
    };
    using Route = AppHello::Route;

    // Lines that are not hellos, and an over-long one, change nothing and keep the connection.
    pad.send("junk\n\n{\"type\":\"status\"}\n" + std::string(5000, 'x') + "\n");
    const auto usb = AppHello::make(Route::usb, "1.0");
    pad.send(usb.encodedLine());
    ASSERT_TRUE(waitForHello(usb));
    EXPECT_EQ(recorder.count("Ostrel Pad connected (this Mac)."), 1u);
    EXPECT_EQ(recorder.count("Ostrel Pad (this Mac) sends over USB-C, version 1.0."), 1u);

    // The same hello again: no log line, no publish.
    const std::size_t published = recorder.snapshots().size();
    pad.send(usb.encodedLine());
    std::this_thread::sleep_for(150ms);  // five publish delays
    EXPECT_EQ(recorder.snapshots().size(), published);

    // Same route, new version: published, not logged.
    const auto newer = AppHello::make(Route::usb, "1.1");
    pad.send(newer.encodedLine());
    ASSERT_TRUE(waitForHello(newer));

    // A route change 1 s after the logged one is published but not logged; 2.5 s after, it is logged.
    steadyMs += 1000;
    const auto wifi = AppHello::make(Route::wifi, "1.1", "Desk");
    pad.send(wifi.encodedLine());
    ASSERT_TRUE(waitForHello(wifi));
    steadyMs += 1500;
    const auto mac = AppHello::make(Route::mac, "1.1");
    pad.send(mac.encodedLine());
    ASSERT_TRUE(waitForHello(mac));

    // Two hellos in one chunk: the second wins.
    steadyMs += 5000;
    const auto second = AppHello::make(Route::wifi, "1.1", "Stage");
    pad.send(AppHello::make(Route::usb, "1.1").encodedLine() + second.encodedLine());
    ASSERT_TRUE(waitForHello(second));

    const std::vector<std::string> expected = {
        "Ostrel Pad (this Mac) sends over USB-C, version 1.0.",
        "Ostrel Pad (this Mac) sends over this Mac’s port, version 1.1.",
        "Ostrel Pad (this Mac) sends over Wi-Fi (as “Stage”), version 1.1.",
    };
    std::vector<std::string> helloLines;
    for (const auto& line : recorder.logs())
        if (line.starts_with("Ostrel Pad (")) helloLines.push_back(line);
    EXPECT_EQ(helloLines, expected);
    EXPECT_EQ(helloOf(), second);
    EXPECT_TRUE(pad.socket().state() == QAbstractSocket::ConnectedState);
}

// The real waits: ten hellos within 0.25 s give one publish, 0.25 s after the first.
TEST_F(ServerTest, TenHellosWithinTheDelayGiveOnePublish) {
    make(BridgeServer::Tuning{});
    const auto port = startListening();
    Pad pad(port);
    for (int i = 0; i < 10; ++i)
        pad.send(AppHello::make(AppHello::Route::wifi, "1.0", "S" + std::to_string(i)).encodedLine());
    const auto last = AppHello::make(AppHello::Route::wifi, "1.0", "S9");
    ASSERT_TRUE(recorder.waitForSnapshot(
        [&](const Snapshot& s) { return s.clients.size() == 1 && s.clients[0].hello == last; }));
    std::this_thread::sleep_for(600ms);
    const auto snapshots = recorder.snapshots();
    const auto withHello = std::count_if(snapshots.begin(), snapshots.end(),
                                         [](const Snapshot& s) { return !s.clients.empty() && s.clients[0].hello; });
    EXPECT_EQ(withHello, 1);
}

TEST_F(ServerTest, KeepsTheMachineAwakeWhilePadsAreConnected) {
    make();
    const auto port = startListening();
    const std::string awake = "Keeping the Mac awake while Ostrel Pad is connected.";
    const std::string asleep = "No Ostrel Pad connected: the Mac may sleep again.";

    inhibitions.refuse = true;  // refused: no line, and the next publish tries again
    auto one = connectPad(port);
    EXPECT_FALSE(recorder.last().keepingAwake);
    inhibitions.refuse = false;
    auto two = connectPad(port);
    ASSERT_TRUE(recorder.waitForClients(2));
    EXPECT_TRUE(recorder.last().keepingAwake);
    auto three = connectPad(port);
    EXPECT_EQ(inhibitions.takes, 1);
    EXPECT_EQ(recorder.count(awake), 1u);

    one.reset();
    two.reset();
    three.reset();
    ASSERT_TRUE(recorder.waitForClients(0));
    EXPECT_FALSE(recorder.last().keepingAwake);
    EXPECT_EQ(recorder.count(asleep), 1u);
    EXPECT_EQ(inhibitions.releases, 1);

    auto four = connectPad(port);  // stop() lets go as well
    ASSERT_TRUE(recorder.waitForLog(awake, 2));
    server->stop();
    ASSERT_TRUE(recorder.waitForLog(asleep, 2));
    EXPECT_EQ(inhibitions.releases, 2);
}

TEST_F(ServerTest, ListenerStatesReachTheSnapshotAndTheLog) {
    publishers.reportAtStart = false;
    make();
    server->start();
    ASSERT_TRUE(runUntil([&] { return !publishers.lastName().empty(); }));
    EXPECT_EQ(publishers.lastName(), "Ostrel Bridge on Studio");

    auto errorIs = [](const char* text) { return [text](const Snapshot& s) { return s.error == text; }; };
    publishers.state(Platform::ServicePublisher::State::waiting, {"Access denied", true});
    ASSERT_TRUE(recorder.waitForSnapshot(errorIs("Access denied")));
    EXPECT_EQ(recorder.count("Network listener waiting: Access denied"), 1u);
    auto now = recorder.last();
    EXPECT_EQ(now.serviceName, "Ostrel Bridge on Studio");
    EXPECT_FALSE(now.listening);
    EXPECT_EQ(now.error, "Access denied");
    EXPECT_TRUE(now.localNetworkDenied);

    publishers.state(Platform::ServicePublisher::State::ready);
    publishers.registration(true);
    ASSERT_TRUE(recorder.waitForSnapshot([](const Snapshot& s) { return s.advertised; }));
    EXPECT_EQ(recorder.count("Advertising \"Ostrel Bridge on Studio\" on the local network."), 1u);
    now = recorder.last();
    ASSERT_TRUE(now.port);
    EXPECT_EQ(recorder.count("Listening on port " + std::to_string(*now.port) + "."), 1u);
    EXPECT_TRUE(now.listening && now.advertised);
    EXPECT_FALSE(now.error || now.localNetworkDenied);

    // A Pad connected through the failing listener stays connected.
    auto pad = connectPad(*now.port);
    publishers.state(Platform::ServicePublisher::State::failed, {"Daemon connection failed", false});
    ASSERT_TRUE(recorder.waitForSnapshot(errorIs("Daemon connection failed")));
    EXPECT_EQ(recorder.count("Network listener failed: Daemon connection failed. Trying again in 5 s."), 1u);
    ASSERT_TRUE(runUntil([&] { return publishers.made() == 2; }));
    now = recorder.last();
    EXPECT_FALSE(now.listening || now.advertised);
    EXPECT_EQ(now.error, "Daemon connection failed");
    publishers.state(Platform::ServicePublisher::State::ready);  // the new listener
    ASSERT_TRUE(recorder.waitForSnapshot([](const Snapshot& s) { return s.listening; }));
    EXPECT_EQ(recorder.last().clients.size(), 1u);
}

// Without an mDNS daemon (or a system bus) the advertisement fails on every
// try; the TCP listener and its port stay, and the log does not fill up.
TEST_F(ServerTest, AFailingAdvertisementKeepsTheListenerAndItsPort) {
    publishers.reportAtStart = false;
    make();
    server->start();
    ASSERT_TRUE(runUntil([&] { return publishers.started() == 1; }));
    const std::uint16_t port = publishers.lastPort();
    ASSERT_NE(port, 0);

    using State = Platform::ServicePublisher::State;
    const std::vector<std::string> failures = {"Daemon not running", "Daemon not running", "Daemon not running",
                                               "Access denied",      "Access denied",      "Daemon not running"};
    for (std::size_t i = 0; i < failures.size(); ++i) {
        publishers.state(State::failed, {failures[i], false});
        ASSERT_TRUE(runUntil([&] { return publishers.started() == i + 2; })) << i;
        EXPECT_EQ(publishers.lastPort(), port) << i;
    }
    auto pad = connectPad(port);  // Pads that know the address get in meanwhile

    publishers.state(State::waiting, {"Daemon not running", false});
    ASSERT_TRUE(recorder.waitForLog("Network listener waiting: Daemon not running"));
    publishers.state(State::ready);
    ASSERT_TRUE(recorder.waitForSnapshot([&](const Snapshot& s) { return s.listening && s.port == port; }));
    EXPECT_EQ(recorder.last().clients.size(), 1u);

    // After a good spell the same failure is news again.
    publishers.state(State::failed, {"Daemon not running", false});
    ASSERT_TRUE(runUntil([&] { return publishers.started() == failures.size() + 2; }));

    std::vector<std::string> problems;
    for (const auto& line : recorder.logs())
        if (line.starts_with("Network listener") || line.starts_with("Listening")) problems.push_back(line);
    const std::string failed = "Network listener failed: ";
    const std::string again = ". Trying again in 5 s.";
    const std::vector<std::string> expected = {
        failed + "Daemon not running" + again,
        failed + "Access denied" + again,
        failed + "Daemon not running" + again,
        "Network listener waiting: Daemon not running",
        "Listening on port " + std::to_string(port) + ".",
        failed + "Daemon not running" + again,
    };
    EXPECT_EQ(problems, expected);
}

// Under connection churn a short accept queue makes Pads wait out a SYN
// retransmit; the listener asks for the longest queue the system allows.
TEST_F(ServerTest, TheAcceptQueueIsTheSystemsLongest) {
    make();
    const auto port = startListening();
    QFile limit("/proc/sys/net/core/somaxconn");
    ASSERT_TRUE(limit.open(QIODevice::ReadOnly));
    const QByteArray somaxconn = limit.readAll().trimmed();
    // For a listening socket, ss shows the queue's length as Send-Q.
    QProcess ss;
    ss.start("ss", {"-Hltn", QStringLiteral("sport = :%1").arg(port)});
    ASSERT_TRUE(ss.waitForFinished(10000));
    const auto rows = QString::fromUtf8(ss.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(rows.isEmpty());
    for (const QString& row : rows) {
        const auto columns = row.split(' ', Qt::SkipEmptyParts);
        ASSERT_GE(columns.size(), 3) << row.toStdString();
        EXPECT_EQ(columns[2].toStdString(), somaxconn.toStdString()) << row.toStdString();
    }
}

// The port to listen on is held by another socket until the test lets it go.
TEST_F(ServerTest, AListenerThatCannotBeMadeIsTriedAgain) {
    auto holder = std::make_unique<QTcpServer>();
    ASSERT_TRUE(holder->listen(QHostAddress::Any, 0));
    auto tuning = fastTuning();
    tuning.listenerPort = holder->serverPort();
    make(tuning);
    server->start();
    ASSERT_TRUE(recorder.waitForLog("Can't listen: The bound address is already in use. Trying again in 5 s.", 2));
    EXPECT_TRUE(recorder.last().error);
    EXPECT_FALSE(recorder.last().listening);
    EXPECT_EQ(recorder.last().serviceName, "Ostrel Bridge on Studio");

    holder.reset();
    ASSERT_TRUE(recorder.waitForSnapshot([](const Snapshot& s) { return s.listening; }));
    EXPECT_FALSE(recorder.last().error);
    EXPECT_EQ(recorder.last().port, tuning.listenerPort);
}

// Loopback addresses besides 127.0.0.1, each standing for another device on the network.
QHostAddress device(int n) { return QHostAddress(QStringLiteral("127.0.0.%1").arg(n + 1)); }

AppHello helloFrom(int n) { return AppHello::make(AppHello::Route::usb, "device " + std::to_string(n)); }

// A connection from a device that the server has taken in: it has read the
// first line sent to it (the server has a library or a status to send).
std::unique_ptr<Pad> admitted(std::uint16_t port, int from) {
    auto pad = std::make_unique<Pad>(port, QHostAddress(QHostAddress::LocalHost), device(from));
    EXPECT_TRUE(pad->line()) << "device " << from;
    return pad;
}

// `each` connections from every device from `first` to `last`, in that order,
// each taken in before the next connects.
std::vector<std::unique_ptr<Pad>> crowd(std::uint16_t port, int first, int last, int each) {
    std::vector<std::unique_ptr<Pad>> pads;
    for (int d = first; d <= last; ++d)
        for (int i = 0; i < each; ++i) pads.push_back(admitted(port, d));
    return pads;
}

bool stillConnected(Pad& pad) {
    return !pad.closedByServer(100) && pad.socket().state() == QAbstractSocket::ConnectedState;
}

// An iPad whose Wi-Fi went several times comes back at once: its old
// connections, dead ones that keep-alive has not ended yet, make room.
TEST_F(ServerTest, AnAddressAtItsLimitGivesUpItsOldestConnection) {
    make();
    const auto port = startListening();
    server->setStatus(status(true));
    auto dead = crowd(port, 1, 1, 8);
    for (auto& pad : dead) pad->send(helloFrom(1).encodedLine());
    ASSERT_TRUE(recorder.waitForClients(8));

    auto back = admitted(port, 1);
    EXPECT_TRUE(dead[0]->closedByServer());
    EXPECT_TRUE(recorder.waitForLog("Ostrel Pad disconnected (127.0.0.2)."));
    back->send(helloFrom(1).encodedLine());
    ASSERT_TRUE(recorder.waitForSnapshot(
        [](const Snapshot& s) { return ids(s) == std::vector<std::int64_t>{2, 3, 4, 5, 6, 7, 8, 9}; }));

    // A connection from there that has not said hello goes before those that have.
    auto silent = admitted(port, 1);  // in the place of the oldest, number 2
    EXPECT_TRUE(dead[1]->closedByServer());
    auto next = admitted(port, 1);
    EXPECT_TRUE(silent->closedByServer());
    EXPECT_TRUE(stillConnected(*dead[2]));

    const std::string crowded =
        "Too many connections from 127.0.0.2: beyond 8, each new one takes the place of the oldest from there.";
    EXPECT_EQ(recorder.count(crowded), 1u);  // once a minute at most
    steadyMs += 60'000;
    auto later = admitted(port, 1);
    EXPECT_EQ(recorder.count(crowded), 2u);
}

TEST_F(ServerTest, AFullServerOfPadsAloneAtTheirAddressesRefusesOthersButNotAPadComingBack) {
    auto tuning = fastTuning();
    tuning.maxPads = 4;
    make(tuning);
    const auto port = startListening();
    server->setStatus(status(true));
    auto pads = crowd(port, 1, 4, 1);
    for (int d = 1; d <= 4; ++d) pads[static_cast<std::size_t>(d - 1)]->send(helloFrom(d).encodedLine());
    ASSERT_TRUE(recorder.waitForClients(4));

    Pad other(port, QHostAddress(QHostAddress::LocalHost), device(5));
    Pad another(port, QHostAddress(QHostAddress::LocalHost), device(6));
    EXPECT_TRUE(other.closedByServer());
    EXPECT_TRUE(another.closedByServer());
    EXPECT_EQ(recorder.count("Too many Ostrel Pads: connections beyond 4 are closed."), 1u);

    // The first Pad again, after its Wi-Fi went: its new connection takes its old one's place.
    auto back = admitted(port, 1);
    EXPECT_TRUE(pads[0]->closedByServer());
    back->send(helloFrom(1).encodedLine());
    ASSERT_TRUE(recorder.waitForSnapshot([](const Snapshot& s) {
        return ids(s) == std::vector<std::int64_t>{2, 3, 4, 5};
    }));

    pads[1].reset();  // a Pad that leaves makes room
    ASSERT_TRUE(recorder.waitForClients(3));
    auto joined = admitted(port, 7);
    EXPECT_TRUE(stillConnected(*joined));
}

TEST_F(ServerTest, APadThatStopsReadingIsDropped) {
    make();
    const auto port = startListening();
    Pad reader(port);  // reads nothing at all
    const int small = 4096;
    setsockopt(static_cast<int>(reader.socket().socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    reader.socket().setReadBufferSize(small);
    reader.send(AppHello::make(AppHello::Route::usb, "1.0").encodedLine());
    ASSERT_TRUE(recorder.waitForClients(1));

    // Each status about 64 KiB; far more than the socket buffers and the backlog hold.
    BridgeStatus big = status(true);
    for (int i = 0; i < 600; ++i)
        big.routes.push_back(BridgeStatus::RouteStatus::make(BridgeStatus::RouteStatus::Kind::wifi,
                                                             "Session " + std::string(80, 'x') + std::to_string(i),
                                                             true, BridgeStatus::RouteStatus::Install::installed));
    for (int i = 0; i < 200; ++i) {
        big.needsRestart = !big.needsRestart;
        big.routes[0].device = "iPad " + std::to_string(i);
        server->setStatus(big);
    }
    EXPECT_TRUE(recorder.waitForLog("Ostrel Pad disconnected (this Mac)."));
    EXPECT_TRUE(recorder.waitForClients(0));
}

// SoundSwitch with one project open whose files never change.
struct OneProject : Platform::SoundSwitchPreferences {
    std::optional<std::string> soundSwitchPath() const override { return "/projects/Club Night"; }
    std::optional<std::int64_t> performanceSceneIndex() const override { return std::nullopt; }
    std::optional<std::vector<std::string>> ignoredMIDIDeviceList() const override { return std::nullopt; }
};

// Holds the server's thread, when asked to, at its next look at the project,
// so that connections wait to be taken in meanwhile.
class Stall {
public:
    // Returns once the server's thread is held.
    void hold() {
        std::unique_lock lock(mutex_);
        holding_ = true;
        changed_.wait(lock, [&] { return held_; });
    }
    void release() {
        std::lock_guard lock(mutex_);
        holding_ = held_ = false;
        changed_.notify_all();
    }
    // On the server's thread.
    void look() {
        std::unique_lock lock(mutex_);
        if (!holding_) return;
        held_ = true;
        changed_.notify_all();
        changed_.wait(lock, [&] { return !holding_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;
    bool held_ = false;
};

// A server that serves the library of a stand-in project.
class LibraryServerTest : public ServerTest {
protected:
    void makeWithLibrary(BridgeServer::Tuning tuning = fastTuning()) {
        preferences = std::make_shared<OneProject>();
        tuning.refreshInterval = 20ms;
        make(tuning, [this](BridgeServer::Services& services) {
            services.fileStamp = [this](const std::filesystem::path&) {
                stall.look();
                return BridgeServer::FileStamp(std::filesystem::file_time_type(std::chrono::seconds(1)));
            };
            services.readProject = [](const std::filesystem::path&, std::optional<std::int64_t>, std::stop_token) {
                LibraryReader::Result result;
                result.library.project = "Club Night";
                result.library.autoloopBanks = {"Bank A"};
                result.library.autoloops = {{"Intro"}};
                return result;
            };
        });
    }

    // Starts the server and waits until it is advertised and has the library; answers its port.
    std::uint16_t startServing() {
        const auto port = startListening();
        EXPECT_TRUE(recorder.waitForSnapshot([](const Snapshot& s) { return s.advertised && s.library; }));
        return port;
    }

    Stall stall;  // outlives the server
};

TEST_F(LibraryServerTest, APadGetsTheLibraryBeforeTheStatus) {
    makeWithLibrary();
    const auto port = startServing();
    server->setStatus(status(true));

    auto pad = connectPad(port);
    const auto first = pad->line();
    const auto second = pad->line();
    ASSERT_TRUE(first && second);
    const auto library = SoundSwitchLibrary::decode(*first);
    ASSERT_TRUE(library);
    EXPECT_EQ(library->project, "Club Night");
    EXPECT_TRUE(BridgeStatus::decode(*second));
}

// Connections opened again and again from a few addresses, never saying
// hello, while a Pad joins from an address of its own.
TEST_F(LibraryServerTest, ACrowdThatNeverSaysHelloNeitherReachesTheAppNorPushesOutAPad) {
    makeWithLibrary();
    const auto port = startServing();
    const std::size_t published = recorder.snapshots().size();
    const std::size_t logged = recorder.logs().size();

    auto full = crowd(port, 1, 8, 8);
    auto pad = admitted(port, 20);  // its library; a connection of the crowd made room
    EXPECT_TRUE(full[0]->closedByServer());
    // More of the crowd, from the same addresses and from others: the Pad's
    // one connection stays, though its hello is still on its way.
    auto more = crowd(port, 1, 16, 8);
    pad->send(helloFrom(20).encodedLine());
    ASSERT_TRUE(recorder.waitForClients(1));
    EXPECT_EQ(recorder.last().clients[0].address, "127.0.0.21");

    // Nothing was published for the crowd, and the log says once that the server is full.
    EXPECT_EQ(recorder.snapshots().size(), published + 1);
    const auto logs = recorder.logs();
    std::vector<std::string> lines;
    for (auto line = logs.begin() + static_cast<std::ptrdiff_t>(logged); line != logs.end(); ++line)
        if (!line->starts_with("Too many connections from ")) lines.push_back(*line);
    const std::vector<std::string> expected = {
        "Too many connections: beyond 64, each new one takes the place of one from the address that holds the most.",
        "Ostrel Pad connected (127.0.0.21).",
        "Ostrel Pad (127.0.0.21) sends over USB-C, version device 20.",
        "Keeping the Mac awake while Ostrel Pad is connected.",
    };
    EXPECT_EQ(lines, expected);
}

// A peer that resets its connection while it waits to be taken in leaves no
// address behind: it takes no one's place and is named nowhere.
TEST_F(LibraryServerTest, APeerGoneBeforeItIsTakenInTakesNoPlace) {
    static std::mutex mutex;
    static std::vector<std::string> debugLines;
    QLoggingCategory::setFilterRules(QStringLiteral("ostrel.sync.debug=true"));
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            std::lock_guard lock(mutex);
            debugLines.push_back(text.toStdString());
        });
    auto tuning = fastTuning();
    tuning.maxPads = 2;
    makeWithLibrary(tuning);
    const auto port = startServing();
    auto waiting = admitted(port, 1);  // a Pad whose hello is on its way

    stall.hold();
    for (int d = 2; d <= 4; ++d) {
        Pad gone(port, QHostAddress(QHostAddress::LocalHost), device(d));
        ASSERT_TRUE(gone.connected());
        const linger abortive{1, 0};
        setsockopt(static_cast<int>(gone.socket().socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive,
                   sizeof abortive);
        gone.socket().abort();
    }
    Pad joining(port, QHostAddress(QHostAddress::LocalHost), device(5));
    stall.release();
    EXPECT_TRUE(joining.line());
    waiting->send(helloFrom(1).encodedLine());
    joining.send(helloFrom(5).encodedLine());
    EXPECT_TRUE(recorder.waitForClients(2));

    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules({});
    std::lock_guard lock(mutex);
    EXPECT_EQ(std::count(debugLines.begin(), debugLines.end(), "Closed a connection whose peer had already gone"), 3);
    for (const auto& line : debugLines) EXPECT_EQ(line.find("\"\""), std::string::npos) << line;
}

}  // namespace
