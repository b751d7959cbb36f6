/*
 * Pins down the texts BridgeServer builds for people to read, and the line parser that feeds them.
 * Raw input such as an address, a device name or a hello line goes in, and the exact string or
 * struct is compared. Filtering is layered: describe() and summary() show text that a client
 * supplied, so their expectations repeat the dropping of control characters and the 64-character
 * limit that printable() shows on its own.
 */
#include "sync/BridgeServer.h"
#include "sync/BridgeServerText.h"

#include <gtest/gtest.h>

namespace {

// The IPv6 zone after "%" goes first, so "::1%lo" still counts as loopback. The mapped prefix
// matches in either letter case, but only when a dotted IPv4 address follows it.
TEST(BridgeServerText, ClientNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"127.0.0.1", "this Mac"},
        {"::1", "this Mac"},
        {"::ffff:127.0.0.1", "this Mac"},  // IPv4 on the dual-stack listener
        {"::FFFF:192.168.1.20", "192.168.1.20"},
        {"fe80::1c2a:3bff:fe4d:5e6f%en0", "fe80::1c2a:3bff:fe4d:5e6f"},
        {"::1%lo", "this Mac"},
        {"192.168.1.20", "192.168.1.20"},
        {"127.0.0.2", "127.0.0.2"},
        {"::ffff:1", "::ffff:1"},  // not a mapped IPv4 address
    };
    for (const auto& [host, shown] : cases) EXPECT_EQ(BridgeServer::clientName(host), shown) << host;
}

TEST(BridgeServerText, ServiceNameIsCutToSixtyThreeBytesAtACharacterBoundary) {
    EXPECT_EQ(BridgeServer::serviceName("Studio"), "Ostrel Bridge on Studio");
    EXPECT_EQ(BridgeServer::serviceName(""), "Ostrel Bridge on Mac");
    const std::string prefix = "Ostrel Bridge on ";  // 17 bytes
    // 17 + 46 = 63 bytes fits exactly; one more letter is cut.
    EXPECT_EQ(BridgeServer::serviceName(std::string(46, 'a')), prefix + std::string(46, 'a'));
    EXPECT_EQ(BridgeServer::serviceName(std::string(47, 'a')), prefix + std::string(46, 'a'));
    // "é" is two bytes; one that would straddle byte 63 is left out whole.
    const std::string e = "é";
    // 17 + 45 + 2 would be 64 bytes, so the name ends at 62. With 44 letters the "é" ends on byte
    // 63 and only the "b" is lost.
    EXPECT_EQ(BridgeServer::serviceName(std::string(45, 'a') + e), prefix + std::string(45, 'a'));
    EXPECT_EQ(BridgeServer::serviceName(std::string(44, 'a') + e + "b"), prefix + std::string(44, 'a') + e);
}

TEST(BridgeServerText, PrintableDropsControlAndFormatCharactersAndKeeps64) {
    EXPECT_EQ(BridgeServer::printable("Anna’s iPad"), "Anna’s iPad");
    // The literal is split after each escape because a hex escape takes in as many hex digits as
    // follow: "\x7Fd" would be read as one oversized escape.
    EXPECT_EQ(BridgeServer::printable("a\nb\tc\x7F"
                                      "d\xE2\x80\x8B"
                                      "e\xE2\x80\xAE"
                                      "f"),
              "abcdef");  // LF, TAB, DEL, ZWSP, RLO
    EXPECT_EQ(BridgeServer::printable(std::string(100, 'v')), std::string(64, 'v'));
    std::string accented;
    for (int i = 0; i < 70; ++i) accented += "é";
    // The newline is dropped before counting. Had it used up a place, 63 letters or 126 bytes
    // would remain instead of 128.
    EXPECT_EQ(BridgeServer::printable("\n" + accented).size(), 64u * 2);  // counts characters, not bytes
}

TEST(BridgeServerText, RoutesInWordsAndSummaries) {
    using Route = AppHello::Route;
    const std::pair<AppHello, const char*> cases[] = {
        {AppHello::make(Route::usb, "2.1"), "USB-C"},
        {AppHello::make(Route::wifi, "2.1"), "Wi-Fi"},
        {AppHello::make(Route::wifi, "2.1", "Stage\tLeft\n"), "Wi-Fi (as “StageLeft”)"},
        {AppHello::make(Route::mac, "2.1"), "this Mac’s port"},
        {AppHello::make(Route::notConnected, "2.1"), "no connection yet"},
    };
    for (const auto& [hello, words] : cases) EXPECT_EQ(BridgeServer::describe(hello), words) << hello.route;
    AppHello unknown = AppHello::make(Route::usb, "2.1");
    // A route outside the known set is shown in quotes, with its newline removed.
    unknown.route = "bluetooth\n";
    EXPECT_EQ(BridgeServer::describe(unknown),
              "“"
              "bluetooth”");

    BridgeServer::Client client{3, "this Mac", std::nullopt};
    EXPECT_EQ(client.summary(), "this Mac");
    // The app version is free text from the client, so 100 digits shrink to 64.
    client.hello = AppHello::make(Route::usb, std::string(100, '9'));
    EXPECT_EQ(client.summary(), "this Mac · USB-C · " + std::string(64, '9'));
}

TEST(BridgeServerText, OnlyValidHelloLinesAreHellos) {
    const auto hello = BridgeServer::hello(R"({"type":"hello","route":"wifi","app":"2.1","session":"Desk"})");
    // Stops the test here if parsing failed, since the next line dereferences the optional.
    ASSERT_TRUE(hello);
    EXPECT_EQ(*hello, AppHello::make(AppHello::Route::wifi, "2.1", "Desk"));
    // In turn: wrong type, no type, no app version, not JSON, empty. A session is not required,
    // but type and app are.
    for (const char* line : {R"({"type":"status","route":"usb","app":"2.1"})", R"({"route":"usb","app":"2.1"})",
                             R"({"type":"hello","route":"usb"})", "not json", ""})
        EXPECT_FALSE(BridgeServer::hello(line)) << line;
}

// The retry sentences name the wait they are given, so a changed wait cannot
// leave a stale number in the log.
TEST(BridgeServerText, RetrySentencesNameTheWait) {
    using std::chrono::seconds;
    EXPECT_EQ(BridgeServerText::cantListen("Too many open files", seconds(5)),
              "Can't listen: Too many open files. Trying again in 5 s.");
    EXPECT_EQ(BridgeServerText::listenerFailed("Daemon connection failed", seconds(30)),
              "Network listener failed: Daemon connection failed. Trying again in 30 s.");
    // The default tuning must use the shared constant.
    EXPECT_EQ(ServerTuning{}.listenerRetryDelay, ServerTuning::standardListenerRetryDelay);
}

}  // namespace
