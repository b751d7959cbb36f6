/*
 * Runs a server with live services, save for its host name, against the machine's real
 * avahi-daemon. A Pad finds it by browsing and connects; then the daemon is killed and started
 * again, and the service must return under its old name and port with the Pad still connected.
 * Each step builds on the one before, so the name and port of the first advertisement are kept for
 * comparison.
 */
#include "platform/AvahiTestSupport.h"
#include "sync/BridgeServerFixture.h"

#include <unistd.h>

namespace {

using namespace ServerTesting;

// Whatever happens in the test, the shared daemon is running again afterwards.
struct DaemonBack {
    // Also runs when a failed ASSERT leaves the test early.
    ~DaemonBack() {
        if (!TestAvahi::running()) TestAvahi::start();
    }
};

TEST(BridgeServerSystem, PadsFindTheServerOnTheLocalNetworkAgainAfterTheDaemonRestarts) {
    testApp();
    OSTREL_REQUIRE_PEER(TestAvahi::running(), "avahi-daemon");
    DaemonBack daemonBack;

    // Declared before the server, whose callbacks write to it until it is destroyed.
    Recorder recorder;
    auto services = BridgeServer::Services::live();
    // The process id keeps the service names of test runs on the same network apart.
    services.hostName = [] { return "System Test " + std::to_string(getpid()); };
    BridgeServer server(std::nullopt, std::move(services), BridgeServer::Tuning{});
    server.onLog = [&](const std::string& line) { recorder.log(line); };
    server.onChange = [&](const Snapshot& snapshot) { recorder.change(snapshot); };
    server.start();
    ASSERT_TRUE(recorder.waitForSnapshot([](const Snapshot& s) { return s.listening && s.advertised; }));
    const Snapshot advertised = recorder.last();
    EXPECT_EQ(recorder.count("Advertising \"" + advertised.serviceName + "\" on the local network."), 1u);

    const auto found =
        TestAvahi::find(TestAvahi::browse(std::string(SoundSwitchLibrary::serviceType)), advertised.serviceName);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->port, advertised.port);
    // Set before the Pad connects, so there is a stored status for it to read.
    server.setStatus(status(true));
    Pad pad(static_cast<std::uint16_t>(found->port), QHostAddress(QString::fromStdString(found->address)));
    ASSERT_TRUE(pad.connected());
    const auto line = pad.line();
    ASSERT_TRUE(line);
    const auto received = BridgeStatus::decode(*line);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->routes, status(true).routes);
    // The server lists a Pad among its clients only after its hello.
    pad.send(AppHello::make(AppHello::Route::wifi, "1.0").encodedLine());
    ASSERT_TRUE(recorder.waitForClients(1));

    TestAvahi::kill();
    // This wait also guards the one after the restart, which the old advertised snapshot would
    // otherwise satisfy at once.
    ASSERT_TRUE(recorder.waitForSnapshot([](const Snapshot& s) { return !s.advertised && !s.listening; }));
    EXPECT_EQ(recorder.count("No longer advertised on the local network."), 1u);
    EXPECT_TRUE(recorder.waitForLog("Network listener waiting: Daemon not running"));  // avahi waits for it

    ASSERT_TRUE(TestAvahi::start());
    ASSERT_TRUE(recorder.waitForSnapshot([](const Snapshot& s) { return s.listening && s.advertised; }));
    EXPECT_EQ(recorder.count("Advertising \"" + advertised.serviceName + "\" on the local network."), 2u);
    EXPECT_EQ(recorder.last().port, advertised.port);  // the same listener, found again
    EXPECT_TRUE(runUntil([&] {
        return TestAvahi::find(TestAvahi::browse(std::string(SoundSwitchLibrary::serviceType)), advertised.serviceName)
            .has_value();
    }));
    EXPECT_EQ(recorder.last().clients.size(), 1u);  // the Pad stayed connected throughout
}

}  // namespace
