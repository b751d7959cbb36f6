#pragma once

#include "mappings/RawValue.h"
#include "sync/BridgeLine.h"
#include "sync/Library.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The hello a Pad sends: the route by which it reaches SoundSwitch, its app
// version and, over Wi-Fi, the name it uses in the network MIDI session.
struct AppHello {
    enum class Route { usb, wifi, mac, notConnected };

    static constexpr std::string_view typeName = "hello";

    std::string type{typeName};
    std::string route;  // raw value of a Route; other text is kept as sent
    std::string app;
    std::optional<std::string> session;

    static AppHello make(Route route, std::string app, std::optional<std::string> session = std::nullopt);

    // The route whose raw value is exactly `route`, else none.
    std::optional<Route> appRoute() const;
    // Whether `route` is exactly "usb", "wifi" or "mac".
    bool namesRoute() const;

    std::string encodedLine() const;
    static std::optional<AppHello> decode(std::string_view line);
    static std::optional<AppHello> fromJson(const nlohmann::ordered_json& value);

    friend bool operator==(const AppHello& a, const AppHello& b);
};

template <>
struct RawValues<AppHello::Route> {
    static constexpr std::array cases{AppHello::Route::usb, AppHello::Route::wifi, AppHello::Route::mac,
                                      AppHello::Route::notConnected};
    static constexpr std::array<std::string_view, 4> raws{"usb", "wifi", "mac", "none"};
};

// The status the bridge sends: SoundSwitch's state and the MIDI routes.
struct BridgeStatus {
    using Date = std::chrono::system_clock::time_point;

    struct RouteStatus {
        enum class Kind { mac, usb, wifi, other };
        enum class Install { installed, outOfDate, missing, unknown };

        std::string kind;    // raw value of a Kind; other text is kept as sent
        std::string device;  // the MIDI device name SoundSwitch knows the route by
        bool online = false;
        std::string installed;  // raw value of an Install
        std::optional<std::vector<std::string>> peers;
        std::optional<bool> admitsOstrelPad;
        std::optional<std::int64_t> devices;
        std::optional<bool> ignored;

        static RouteStatus make(Kind kind, std::string device, bool online, Install installed,
                                std::optional<std::vector<std::string>> peers = std::nullopt,
                                std::optional<bool> admitsOstrelPad = std::nullopt,
                                std::optional<std::int64_t> devices = std::nullopt,
                                std::optional<bool> ignored = std::nullopt);

        std::optional<Kind> routeKind() const;
        // `unknown` for text that names no install state.
        Install install() const;
        bool isIgnored() const;
        // Whether `peers` holds the name, ignoring case; false without peers.
        bool lists(std::string_view peer) const;

        friend bool operator==(const RouteStatus& a, const RouteStatus& b);
    };

    static constexpr std::string_view typeName = "status";
    static constexpr std::int64_t currentVersion = 1;

    std::string type{typeName};
    std::int64_t version = currentVersion;
    bool soundSwitchRunning = false;
    std::optional<Date> soundSwitchLaunched;
    bool needsRestart = false;
    std::vector<RouteStatus> routes;
    std::optional<Date> sentAt;
    std::optional<std::string> bridgeVersion;

    // The index, in `routes`, of the online route the hello belongs to.
    static std::optional<std::size_t> routeIndex(const AppHello& hello, const std::vector<RouteStatus>& routes);
    std::optional<RouteStatus> route(const AppHello& hello) const;
    // The route of the hello's kind that SoundSwitch ignores, if any.
    std::optional<RouteStatus> ignoredRoute(const AppHello& hello) const;
    static bool hasOnlineRoute(const AppHello& hello, const std::vector<RouteStatus>& routes);
    bool hasOnlineRoute(const AppHello& hello) const;
    // Whether an online Wi-Fi route lists the peer name, ignoring case.
    bool anySessionLists(std::string_view peer) const;

    // The status encoded once for many sends, each with its own send time:
    // head + rest(t) is encodedLine() of this status with sentAt t, so lines
    // made from it differ only in the "sentAt" value.
    struct StampedLine {
        std::string head;  // the object up to and with "routes", not closed
        std::string tail;  // the keys after "sentAt", the closing brace and the line feed

        // The "sentAt" member and everything after it.
        std::string rest(Date sentAt) const;
        std::string line(Date sentAt) const { return head + rest(sentAt); }
    };

    std::string encodedLine() const;
    // Fails like encodedLine(); this status's own sentAt is left out.
    StampedLine encodedForSending() const;
    static std::optional<BridgeStatus> decode(std::string_view line);
    static std::optional<BridgeStatus> fromJson(const nlohmann::ordered_json& value);

    friend bool operator==(const BridgeStatus& a, const BridgeStatus& b);
};

template <>
struct RawValues<BridgeStatus::RouteStatus::Kind> {
    using Kind = BridgeStatus::RouteStatus::Kind;
    static constexpr std::array cases{Kind::mac, Kind::usb, Kind::wifi, Kind::other};
    static constexpr std::array<std::string_view, 4> raws{"mac", "usb", "wifi", "other"};
};

template <>
struct RawValues<BridgeStatus::RouteStatus::Install> {
    using Install = BridgeStatus::RouteStatus::Install;
    static constexpr std::array cases{Install::installed, Install::outOfDate, Install::missing, Install::unknown};
    static constexpr std::array<std::string_view, 4> raws{"installed", "outOfDate", "missing", "unknown"};
};

static_assert(BridgeLine<AppHello>);
static_assert(BridgeLine<BridgeStatus>);
static_assert(BridgeLine<SoundSwitchLibrary>);

// An incoming line told apart by its header: the library (the only message
// without "type"), a hello or a status; std::monostate for anything else,
// including a line whose message does not decode.
using IncomingLine = std::variant<std::monostate, SoundSwitchLibrary, AppHello, BridgeStatus>;
IncomingLine decodeIncoming(std::string_view line);
