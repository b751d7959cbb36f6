/*
 * Pins the JSON lines that the bridge and the app exchange and the rules that match an app's hello
 * to a route. The BridgeLine tests encode messages to exact text, decode good and bad lines, and
 * compare messages field by field. The RouteLookup tests build statuses in memory and ask which
 * route a hello belongs to, whether that route is ignored and whether a route is online at all.
 * Encoding and decoding meet in the round-trip tests, where a line that was written must read back
 * as an equal message.
 */
#include "sync/BridgeMessages.h"
#include "sync/BridgeServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace {

using namespace std::chrono;
using RouteStatus = BridgeStatus::RouteStatus;
using Kind = RouteStatus::Kind;
using Install = RouteStatus::Install;

// 2001-01-01 00:00:00 UTC, the reference date of every date on the line.
const system_clock::time_point reference = sys_days{year{2001} / January / 1};

// The first route has its optional fields set and the second has none, so one status covers both
// ways of writing a route. Its times lie 60 and 90.5 seconds after the reference date.
BridgeStatus fullStatus() {
    return BridgeStatus{
        .soundSwitchRunning = true,
        .soundSwitchLaunched = reference + minutes(1),
        .needsRestart = false,
        .routes = {RouteStatus::make(Kind::wifi, "Session 1", true, Install::outOfDate,
                                     std::vector<std::string>{"Studio iPad"}, true, 1, false),
                   RouteStatus::make(Kind::mac, "Ostrel Pad", false, Install::installed)},
        .sentAt = reference + milliseconds(90500),
        .bridgeVersion = "1.2",
    };
}

// Fixes the key order, the single line feed at the end, and that an absent field is left out and
// not written as null. Whole seconds carry no decimal point: one minute is 60, while 90500 ms is
// 90.5. A launch at the reference date itself must still appear, as 0, and not be taken for
// absent.
TEST(BridgeLine, GoldenLines) {
    const struct {
        const char* name;
        std::string line;
        std::string expected;
    } cases[] = {
        {"full status", fullStatus().encodedLine(),
         R"({"type":"status","version":1,"soundSwitchRunning":true,"soundSwitchLaunched":60,"needsRestart":false,)"
         R"("routes":[{"kind":"wifi","device":"Session 1","online":true,"installed":"outOfDate","peers":["Studio iPad"],)"
         R"("admitsOstrelPad":true,"devices":1,"ignored":false},)"
         R"({"kind":"mac","device":"Ostrel Pad","online":false,"installed":"installed"}],"sentAt":90.5,"bridgeVersion":"1.2"})"
         "\n"},
        {"minimal status", BridgeStatus{}.encodedLine(),
         R"({"type":"status","version":1,"soundSwitchRunning":false,"needsRestart":false,"routes":[]})"
         "\n"},
        {"launch at the reference date", BridgeStatus{.soundSwitchLaunched = reference}.encodedLine(),
         R"({"type":"status","version":1,"soundSwitchRunning":false,"soundSwitchLaunched":0,"needsRestart":false,"routes":[]})"
         "\n"},
        {"hello", AppHello::make(AppHello::Route::wifi, "2.0", "Pad \"A\"").encodedLine(),
         R"({"type":"hello","route":"wifi","app":"2.0","session":"Pad \"A\""})"
         "\n"},
        {"hello, no session", AppHello::make(AppHello::Route::notConnected, "2.0").encodedLine(),
         R"({"type":"hello","route":"none","app":"2.0"})"
         "\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.line, c.expected) << c.name;
}

// A status is encoded once and sent to many Pads, each line with its own time.
TEST(BridgeLine, AStatusEncodedForSendingDiffersOnlyInItsSendTime) {
    // The version is the key after the send time, so without it the text that follows the time is
    // different. The empty status covers the case where no optional field is set.
    BridgeStatus noVersion = fullStatus();
    noVersion.bridgeVersion.reset();
    for (const BridgeStatus& status : {fullStatus(), noVersion, BridgeStatus{}}) {
        const auto parts = status.encodedForSending();
        // The three times give a zero, a fraction and a negative number: a year of 365 days before
        // the reference is -31536000 seconds.
        for (const auto sentAt : {reference, reference + milliseconds(90500), reference - hours(24 * 365)}) {
            BridgeStatus stamped = status;
            stamped.sentAt = sentAt;
            EXPECT_EQ(parts.line(sentAt), stamped.encodedLine()) << stamped.encodedLine();
        }
    }
}

TEST(BridgeLine, LineFeedInsideTextStaysEscaped) {
    const std::string line = AppHello::make(AppHello::Route::wifi, "1\r\n", "Studio\nPad").encodedLine();
    EXPECT_EQ(line, "{\"type\":\"hello\",\"route\":\"wifi\",\"app\":\"1\\r\\n\",\"session\":\"Studio\\nPad\"}\n");
    // The only raw line feed is the last character. A reader that splits the stream at line feeds
    // would otherwise cut this hello in two.
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_EQ(AppHello::decode(line)->session, "Studio\nPad");
}

TEST(BridgeLine, TextThatIsNotUtf8IsNotWritten) {
    // The byte FF cannot occur in UTF-8; encoding throws here and does not put a replacement
    // character in its place.
    EXPECT_THROW(AppHello::make(AppHello::Route::usb, "1\xFF").encodedLine(), EncodingError);
}

// The encoded line keeps its closing line feed when it is decoded, so the decoders must accept
// white space after the object.
TEST(BridgeLine, MessagesSurviveTheirOwnLine) {
    const BridgeStatus status = fullStatus();
    EXPECT_EQ(BridgeStatus::decode(status.encodedLine()), status);
    const AppHello hello = AppHello::make(AppHello::Route::wifi, "2.0", "Café");
    EXPECT_EQ(AppHello::decode(hello.encodedLine()), hello);
}

// The type decides which message is tried. A library is the one message without a type, and null
// counts as none, but a line that names the type "library" is not taken as one. A known type is
// not enough: a hello without its app still gives nothing.
TEST(BridgeLine, IncomingLinesAreToldApartByTheirHeader) {
    const std::string library = R"({"version":1,"project":"P","autoloopBanks":[],"autoloops":[]})";
    const struct {
        std::string line;
        std::size_t kind;  // 0 none, 1 library, 2 hello, 3 status
    } cases[] = {
        {library, 1},
        {R"({"type":null,"version":1,"project":"P","autoloopBanks":[],"autoloops":[]})", 1},
        {R"({"type":"hello","route":"usb","app":"1"})", 2},
        {R"({"type":"status","version":1,"soundSwitchRunning":true,"needsRestart":false,"routes":[]})", 3},
        {R"({"type":"Hello","route":"usb","app":"1"})", 0},  // types match exactly
        {R"({"type":"library","version":1,"project":"P","autoloopBanks":[],"autoloops":[]})", 0},
        {R"({"type":7,"route":"usb","app":"1"})", 0},                      // type not text
        {R"({"type":"hello","version":"1","route":"usb","app":"1"})", 0},  // version not an integer
        {R"({"type":"hello","version":1.5,"route":"usb","app":"1"})", 0},
        {R"({"type":"hello","route":"usb"})", 0},  // header fine, hello is not
        {R"({"version":1})", 0},                   // a library missing its fields
        {R"(["type","hello"])", 0},
        {"", 0},
        {"not json", 0},
    };
    // The index of the variant tells which message was decoded, in the order given beside the kind
    // field above.
    for (const auto& c : cases) EXPECT_EQ(decodeIncoming(c.line).index(), c.kind) << c.line;
    EXPECT_EQ(LineHeader::decode(library)->version, 1);
    EXPECT_FALSE(LineHeader::decode(library)->type.has_value());
}

TEST(BridgeLine, HelloDecoding) {
    const auto decoded = [](const std::string& line) { return AppHello::decode(line); };
    const AppHello plain = AppHello::make(AppHello::Route::usb, "1.0");

    EXPECT_EQ(decoded(R"({"type":"hello","route":"usb","app":"1.0"})"), plain);
    EXPECT_EQ(decoded(R"({"type":"hello","route":"usb","app":"1.0","session":null})"), plain);
    EXPECT_EQ(decoded(R"({"app":"1.0","extra":[1,{"a":null}],"route":"usb","type":"hello"})"), plain);
    // The pair D83D DE00 is 10000 + (3D << 10) + 200 = 1F600 in hex, the smiling face. The e and
    // U+0301 after it must come back as the single é.
    EXPECT_EQ(decoded(R"({"type":"hello","route":"usb","app":"1.0","session":"\ud83d\ude00 Cafe\u0301"})")->session,
              "😀 Café");  // pairs joined, text brought to NFC

    const char* rejected[] = {
        R"({"type":"hello","route":"usb"})",             // no app
        R"({"type":"hello","route":"usb","app":null})",  // required, so null is missing
        R"({"type":"hello","route":"usb","app":1})",     // wrong type
        R"({"type":"hello","route":"usb","app":"1","session":5})",
        R"({"route":"usb","app":"1"})",  // the hello's own type is required
        R"({"type":"hello","route":"usb","app":"1"} x)",
        "{\"type\":\"hello\",\"route\":\"usb\",\"app\":\"1\xFF\"}",                     // invalid UTF-8
        "{\"type\":\"hello\",\"route\":\"usb\",\"app\":\"1\",\"x\":\"\xED\xA0\x80\"}",  // encoded surrogate
        R"({"type":"hello","route":"usb","app":"\ud800"})",                             // lone high surrogate
        R"({"type":"hello","route":"usb","app":"\udc00x"})",                            // lone low surrogate
    };
    // One bad byte or lone surrogate refuses the whole line, even under a key that the hello does
    // not use, such as x.
    for (const char* line : rejected) EXPECT_FALSE(decoded(line).has_value()) << line;
}

TEST(BridgeLine, ANumberNoReaderTakesCountsOnlyWhereTheKeyIsRead) {
    // Ends in a comma with the object still open, so a case adds its key and the closing brace.
    const std::string head = R"({"type":"hello","route":"usb","app":"1",)";
    struct Case {
        std::string line;
        bool taken;
    };
    // The numbers lie just outside what a reader can hold: 18446744073709551615 is 2^64 - 1,
    // -9223372036854775809 is one below the least 64-bit signed integer and 9223372036854775808
    // one above the greatest, while 1e400 exceeds the largest double, about 1.8e308.
    const std::vector<Case> cases{
        // Keys the bridge does not read: skipped whatever they hold.
        {head + R"("build":18446744073709551615})", true},
        {head + R"("id":1e400})", true},
        {head + R"("n":-9223372036854775809})", true},
        {head + R"("n":123456789012345678901234567890})", true},
        {head + R"("n":[-1E+400,{"m":1e999999}]})", true},
        {R"({"id":1e400,"route":"usb","type":"hello","app":"1"})", true},
        // The same values where the hello or its header reads them.
        {R"({"type":"hello","route":"usb","app":1e400})", false},
        {head + R"("session":18446744073709551615})", false},
        {head + R"("session":-1e400})", false},
        {R"({"type":"hello","route":"usb","app":"1","version":9223372036854775808})", false},
        {R"({"type":"hello","route":"usb","app":"1","version":1e400})", false},
        // Still not JSON, or not text.
        {head + R"("n":1e400.5})", false},
        {head + R"("n":1e400} x)", false},
        {head + "\"x\":\"\xFF\"}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto hello = AppHello::decode(c.line);
        // The general decoder and the server's own hello reader must agree on whether a line is
        // taken; a change to just one of them shows up here.
        EXPECT_EQ(std::holds_alternative<AppHello>(decodeIncoming(c.line)), c.taken);
        EXPECT_EQ(BridgeServer::hello(c.line).has_value(), c.taken);
        if (c.taken) {
            ASSERT_TRUE(hello.has_value());
            EXPECT_EQ(hello->appRoute(), AppHello::Route::usb);
        }
    }

    // A number inside text is text.
    EXPECT_EQ(AppHello::decode(head + R"("session":"1e400 \"2e999\""})")->session, "1e400 \"2e999\"");
    // A status reads the same way.
    const std::string status = R"({"type":"status","version":1,"soundSwitchRunning":true,"needsRestart":false,)"
                               R"("routes":[{"kind":"usb","device":"D","online":true,"installed":"installed",)";
    // The two z keys, one inside the route and one beside the routes, are not read, so their huge
    // numbers do no harm. In the next two lines the same kind of number stands under devices and
    // sentAt, which are read, and the status is refused.
    EXPECT_TRUE(BridgeStatus::decode(status + R"("z":1e400}],"z":18446744073709551616})"));
    EXPECT_FALSE(BridgeStatus::decode(status + R"("devices":1e400}]})"));
    EXPECT_FALSE(BridgeStatus::decode(status + R"("devices":1}],"sentAt":1e400})"));
}

// A key written twice counts with its last value, in objects of a few keys and of many.
TEST(BridgeLine, ARepeatedKeyCountsWithItsLastValue) {
    std::string many;
    // Adds 300 keys, k0 to k299, each holding a small array, so that the repeats are also found
    // across a large object.
    for (int i = 0; i < 300; ++i) many += ",\"k" + std::to_string(i) + "\":[" + std::to_string(i) + "]";
    for (const std::string& filler : {std::string(), many}) {
        // Route is usb before the filler and wifi after it; session is first "A" and then null.
        const std::string line =
            R"({"type":"hello","route":"usb","app":"1")" + filler + R"(,"route":"wifi","session":"A","session":null})";
        const auto hello = AppHello::decode(line);
        ASSERT_TRUE(hello) << filler.size();
        EXPECT_EQ(hello->route, "wifi");
        // The later null wins over "A" as any later value does, so the session is absent.
        EXPECT_FALSE(hello->session);
        EXPECT_EQ(BridgeServer::hello(line), hello);
    }
}

TEST(BridgeLine, StatusDecoding) {
    // Leaves the object open after a comma; the rest of a line has to supply the routes and the
    // closing brace.
    const std::string head = R"({"type":"status","version":1,"soundSwitchRunning":true,"needsRestart":false,)";
    const auto decoded = [&](const std::string& rest) { return BridgeStatus::decode(head + rest); };

    // Null under an optional key reads as absent, for the launch time as for the peers. The device
    // count is the greatest 64-bit signed integer and must come through exactly, which a detour
    // through a double would not allow.
    const auto status = decoded(
        R"("routes":[{"kind":"laser","device":"D","online":true,"installed":"new","peers":null,"devices":9223372036854775807}],)"
        R"("soundSwitchLaunched":null,"sentAt":-0.25})");
    ASSERT_TRUE(status.has_value());
    EXPECT_FALSE(status->soundSwitchLaunched.has_value());
    // A negative time is a date before the reference: -0.25 is 250 ms earlier.
    EXPECT_EQ(status->sentAt, reference - milliseconds(250));
    const RouteStatus& route = status->routes.at(0);
    EXPECT_FALSE(route.routeKind().has_value());  // unknown raw values are kept, not refused
    EXPECT_EQ(route.install(), Install::unknown);
    EXPECT_FALSE(route.peers.has_value());
    EXPECT_EQ(route.devices, std::numeric_limits<std::int64_t>::max());

    // One bad route refuses the whole status; the good route before it in the first case does not
    // save it. Optional keys may be absent or null, but a value of the wrong type under them is
    // still an error.
    const char* rejected[] = {
        R"("routes":[{"kind":"usb","device":"D","online":true,"installed":"installed"},{"kind":"usb","device":"E","online":"yes","installed":"installed"}]})",
        R"("routes":[{"kind":"usb","device":"D","online":true}]})",
        R"("routes":[{"kind":"usb","device":"D","online":true,"installed":"installed","peers":["a",2]}]})",
        R"("routes":[{"kind":"usb","device":"D","online":true,"installed":"installed","devices":1.5}]})",
        R"("routes":{}})",
        R"("routes":[],"sentAt":"today"})",
        R"("routes":[],"sentAt":1e300})",  // no clock holds that date
        R"("routes":[],"bridgeVersion":false})",
        R"("routes":[],"version":null})",
    };
    // The last case repeats the version that the head gives as 1. The later null counts, so the
    // status is refused.
    for (const char* rest : rejected) EXPECT_FALSE(decoded(rest).has_value()) << rest;
}

// Text compares by canonical equivalence, so the two spellings of é are equal, while a change of
// case or a missing session makes a difference.
TEST(BridgeLine, EqualityIsCanonicalAndCoversEveryField) {
    const AppHello precomposed = AppHello::make(AppHello::Route::wifi, "1", "Café");
    const AppHello decomposed = AppHello::make(AppHello::Route::wifi, "1", "Cafe\xCC\x81");
    EXPECT_EQ(precomposed, decomposed);
    EXPECT_NE(precomposed, AppHello::make(AppHello::Route::wifi, "1", "café"));
    EXPECT_NE(precomposed, AppHello::make(AppHello::Route::wifi, "1"));

    BridgeStatus later = fullStatus();
    // The send time takes part in the comparison, so two statuses that differ in nothing else are
    // unequal.
    later.sentAt = *later.sentAt + seconds(1);
    EXPECT_NE(fullStatus(), later);
    BridgeStatus renamed = fullStatus();
    renamed.routes[0].device = "Session 2";
    EXPECT_NE(fullStatus(), renamed);
}

TEST(BridgeLine, TypedViewsOfRawValues) {
    EXPECT_EQ(AppHello{.route = "none"}.appRoute(), AppHello::Route::notConnected);
    // The raw text is matched exactly, so "USB" is no known route. It stays in the message as it
    // came and only the typed view is empty.
    EXPECT_FALSE(AppHello{.route = "USB"}.appRoute().has_value());
    EXPECT_TRUE(AppHello{.route = "mac"}.namesRoute());
    // "none" is a known value but names no route, and an unknown word names none either.
    EXPECT_FALSE(AppHello{.route = "none"}.namesRoute());
    EXPECT_FALSE(AppHello{.route = "bluetooth"}.namesRoute());
    EXPECT_EQ(RouteStatus{.installed = "outOfDate"}.install(), Install::outOfDate);
    EXPECT_TRUE(RouteStatus{.ignored = true}.isIgnored());
    EXPECT_FALSE(RouteStatus{}.isIgnored());
    // Peers are compared without regard to case, unlike the raw route and kind values. A route
    // without a peer list lists nobody.
    EXPECT_TRUE(RouteStatus{.peers = std::vector<std::string>{"STUDIO ipad"}}.lists("Studio iPad"));
    EXPECT_FALSE(RouteStatus{}.lists("Studio iPad"));
}

// Short form for the lookup tables below: an empty pair of braces or an argument left out means
// the field is absent.
RouteStatus route(Kind kind, bool online, std::optional<std::int64_t> devices = std::nullopt,
                  std::optional<std::vector<std::string>> peers = std::nullopt,
                  std::optional<bool> ignored = std::nullopt) {
    return RouteStatus::make(kind, "Device", online, Install::installed, std::move(peers), std::nullopt, devices,
                             ignored);
}

using Peers = std::vector<std::string>;
const AppHello usbHello = AppHello::make(AppHello::Route::usb, "1");
const AppHello macHello = AppHello::make(AppHello::Route::mac, "1");
const AppHello noneHello = AppHello::make(AppHello::Route::notConnected, "1");
AppHello wifiHello(std::optional<std::string> session) { return AppHello::make(AppHello::Route::wifi, "1", session); }

// For USB, the device counts of the online routes are added, an absent count being 1, and only a
// sum of exactly 1 gives a route. For Wi-Fi, a session must be listed by an online route; without
// a session, or with an empty one, a single online Wi-Fi route will do. For mac, the first online
// route is taken.
TEST(RouteLookup, RouteIndex) {
    const RouteStatus macOff = route(Kind::mac, false);
    const struct {
        const char* name;
        AppHello hello;
        std::vector<RouteStatus> routes;
        std::optional<std::size_t> expected;
    } cases[] = {
        {"usb, devices absent counts 1", usbHello, {macOff, route(Kind::usb, true)}, 1},
        {"usb, one route of two devices", usbHello, {route(Kind::usb, true, 2)}, std::nullopt},
        {"usb, two routes", usbHello, {route(Kind::usb, true), route(Kind::usb, true)}, std::nullopt},
        {"usb, zero devices", usbHello, {route(Kind::usb, true, 0)}, std::nullopt},
        {"usb, counts add up to 1", usbHello, {route(Kind::usb, true, 0), route(Kind::usb, true, 1)}, 0},
        {"usb, offline", usbHello, {route(Kind::usb, false)}, std::nullopt},
        {"usb, offline routes do not count", usbHello, {route(Kind::usb, false), route(Kind::usb, true)}, 1},
        {"usb, no overflow",
         usbHello,
         {route(Kind::usb, true, std::numeric_limits<std::int64_t>::max()), route(Kind::usb, true, 2)},
         std::nullopt},
        {"wifi, session in any case",
         wifiHello("studio IPAD"),
         {route(Kind::wifi, true, {}, Peers{"Other"}), route(Kind::wifi, false, {}, Peers{"Studio iPad"}),
          route(Kind::wifi, true, {}, Peers{"x", "Studio iPad"}), route(Kind::wifi, true, {}, Peers{"Studio iPad"})},
         2},
        {"wifi, session listed nowhere: no fallback",
         wifiHello("Studio iPad"),
         {route(Kind::wifi, true)},
         std::nullopt},
        {"wifi, empty session, one route", wifiHello(""), {macOff, route(Kind::wifi, true, {}, Peers{"x"})}, 1},
        {"wifi, no session, two routes",
         wifiHello(std::nullopt),
         {route(Kind::wifi, true), route(Kind::wifi, true)},
         std::nullopt},
        {"mac, first of two", macHello, {macOff, route(Kind::mac, true), route(Kind::mac, true)}, 1},
        {"none", noneHello, {route(Kind::mac, true)}, std::nullopt},
        {"unknown route", AppHello{.route = "bluetooth", .app = "1"}, {route(Kind::other, true)}, std::nullopt},
        {"unknown kind matches nothing", macHello, {RouteStatus{.kind = "Mac", .online = true}}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BridgeStatus::routeIndex(c.hello, c.routes), c.expected) << c.name;
        const BridgeStatus status{.routes = c.routes};
        // Only whether a route is found is compared here, as the index itself was checked just
        // above.
        EXPECT_EQ(status.route(c.hello).has_value(), c.expected.has_value()) << c.name;
    }
}

TEST(RouteLookup, IgnoredRoute) {
    // An ignored route comes back only when the hello's own route is ignored or, if none is found,
    // when that holds for the online routes of its kind. The letters are the sessions the routes
    // list.
    const RouteStatus ignoredA = route(Kind::wifi, true, {}, Peers{"A"}, true);
    const RouteStatus ignoredB = route(Kind::wifi, true, {}, Peers{"B"}, true);
    const RouteStatus heard = route(Kind::wifi, true, {}, Peers{"C"}, false);
    const RouteStatus offlineHeard = route(Kind::wifi, false, {}, std::nullopt, false);

    // The hello's own route decides when it is found.
    EXPECT_EQ((BridgeStatus{.routes = {heard, ignoredB}}.ignoredRoute(wifiHello("b"))), ignoredB);
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ((BridgeStatus{.routes = {ignoredA, heard}}.ignoredRoute(wifiHello("C"))), std::nullopt);
    // Otherwise every online route of the kind must be ignored.
    EXPECT_EQ((BridgeStatus{.routes = {offlineHeard, ignoredA, ignoredB}}.ignoredRoute(wifiHello("D"))), ignoredA);
    // D is listed nowhere, and one of the two online routes is not ignored, so the hello may
    // belong to that one and nothing is reported.
    EXPECT_EQ((BridgeStatus{.routes = {ignoredA, heard}}.ignoredRoute(wifiHello("D"))), std::nullopt);
    // With no route of the kind online there is nothing to return, though no online route speaks
    // against it either.
    EXPECT_EQ((BridgeStatus{.routes = {offlineHeard}}.ignoredRoute(wifiHello("D"))), std::nullopt);
    // Two devices keep the lookup from choosing a route, but the only online USB route is ignored,
    // so it is returned all the same.
    EXPECT_EQ(BridgeStatus{.routes = {route(Kind::usb, true, 2, {}, true)}}.ignoredRoute(usbHello),
              route(Kind::usb, true, 2, {}, true));
    EXPECT_EQ(BridgeStatus{.routes = {route(Kind::mac, true, {}, {}, true)}}.ignoredRoute(noneHello), std::nullopt);
}

TEST(RouteLookup, OnlineRoutesAndSessions) {
    // A hello that names no route, or an unknown one, has nothing to look for; the answer is true
    // even with an empty list.
    EXPECT_TRUE(BridgeStatus::hasOnlineRoute(noneHello, {}));
    EXPECT_TRUE(BridgeStatus::hasOnlineRoute(AppHello{.route = "bluetooth"}, {}));
    EXPECT_FALSE((BridgeStatus::hasOnlineRoute(usbHello, {route(Kind::usb, false), route(Kind::mac, true)})));
    // Five devices are too many for the route lookup, but here it is enough that some route of the
    // kind is online.
    EXPECT_TRUE((BridgeStatus{.routes = {route(Kind::usb, true, 5)}}.hasOnlineRoute(usbHello)));

    const BridgeStatus status{.routes = {route(Kind::wifi, false, {}, Peers{"Offline Pad"}),
                                         route(Kind::other, true, {}, Peers{"Other Pad"}),
                                         route(Kind::wifi, true, {}, Peers{"Studio iPad"})}};
    // Only the third route counts: the first is offline and the second is not Wi-Fi, so the names
    // they list are not found.
    EXPECT_TRUE(status.anySessionLists("STUDIO IPAD"));
    EXPECT_FALSE(status.anySessionLists("Offline Pad"));
    EXPECT_FALSE(status.anySessionLists("Other Pad"));
    EXPECT_FALSE(BridgeStatus{}.anySessionLists("Studio iPad"));
}

}  // namespace
