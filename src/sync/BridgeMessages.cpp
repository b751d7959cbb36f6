/*
 * Converts hellos and statuses to and from their JSON lines, and matches a Pad's hello to one of
 * the bridge's MIDI routes. An incoming line is parsed once in decodeIncoming(), which reads the
 * header and hands the same parsed value to the fromJson() of the message it names. Matching rests
 * on kindOf() and isOnline(): routeIndex() picks a route only where the choice is clear, and
 * route() and ignoredRoute() build on its answer. Outgoing statuses are encoded in two pieces, so
 * that the send time can be put between them.
 */
#include "sync/BridgeMessages.h"

#include "platform/Text.h"
#include "sync/JsonLine.h"
#include "sync/SameValue.h"

#include <algorithm>
#include <utility>

using JsonLine::Json;
using SameValue::same;
using RouteStatus = BridgeStatus::RouteStatus;

namespace {

// The route kind a Pad's route stands for; none for "none" and unknown text.
std::optional<RouteStatus::Kind> kindOf(const AppHello& hello) {
    // Text that names no Route is folded into notConnected here, so both leave the switch by the
    // same break.
    switch (hello.appRoute().value_or(AppHello::Route::notConnected)) {
    case AppHello::Route::usb: return RouteStatus::Kind::usb;
    case AppHello::Route::wifi: return RouteStatus::Kind::wifi;
    case AppHello::Route::mac: return RouteStatus::Kind::mac;
    case AppHello::Route::notConnected: break;
    }
    return std::nullopt;
}

// A route whose kind text is unknown has an empty routeKind(), which equals no kind, so it is not
// matched even when online.
bool isOnline(const RouteStatus& route, RouteStatus::Kind kind) { return route.online && route.routeKind() == kind; }

// The object keeps the order of insertion, so the order of these statements is the order of the
// keys in the line.
Json routeJson(const RouteStatus& route) {
    Json out = Json::object();
    out["kind"] = route.kind;
    out["device"] = route.device;
    out["online"] = route.online;
    out["installed"] = route.installed;
    if (route.peers) out["peers"] = *route.peers;
    if (route.admitsOstrelPad) out["admitsOstrelPad"] = *route.admitsOstrelPad;
    if (route.devices) out["devices"] = *route.devices;
    if (route.ignored) out["ignored"] = *route.ignored;
    return out;
}

// Kind and install state are taken as plain text, not checked against their enums. A value unknown
// here thus survives decoding and is interpreted only by routeKind() and install().
RouteStatus routeFromJson(const Json& value) {
    using namespace JsonLine;
    const Json& json = object(value);
    RouteStatus route;
    route.kind = text(required(json, "kind"));
    route.device = text(required(json, "device"));
    route.online = boolean(required(json, "online"));
    route.installed = text(required(json, "installed"));
    route.peers = optionalField(json, "peers", texts);
    route.admitsOstrelPad = optionalField(json, "admitsOstrelPad", boolean);
    route.devices = optionalField(json, "devices", integer);
    route.ignored = optionalField(json, "ignored", boolean);
    return route;
}

}  // namespace

// ---- AppHello

AppHello AppHello::make(Route route, std::string app, std::optional<std::string> session) {
    return AppHello{.route = std::string(rawValue(route)), .app = std::move(app), .session = std::move(session)};
}

std::optional<AppHello::Route> AppHello::appRoute() const { return fromRawValue<Route>(route); }

// Stricter than asking whether appRoute() has a value: "none" is a valid Route but names no way to
// reach SoundSwitch.
bool AppHello::namesRoute() const {
    const auto member = appRoute();
    return member.has_value() && *member != Route::notConnected;
}

std::string AppHello::encodedLine() const {
    Json out = Json::object();
    out["type"] = type;
    out["route"] = route;
    out["app"] = app;
    if (session) out["session"] = *session;
    return JsonLine::line(out);
}

std::optional<AppHello> AppHello::decode(std::string_view line) {
    const auto value = JsonLine::parse(line);
    if (!value) return std::nullopt;
    return fromJson(*value);
}

// The type text is required but not compared with typeName. decodeIncoming() makes that comparison
// before it calls this, and a direct caller has to make its own.
std::optional<AppHello> AppHello::fromJson(const Json& parsed) {
    return JsonLine::decodeValue<AppHello>(parsed, [](const Json& json) {
        using namespace JsonLine;
        AppHello hello;
        hello.type = text(required(json, "type"));
        hello.route = text(required(json, "route"));
        hello.app = text(required(json, "app"));
        hello.session = optionalField(json, "session", text);
        return hello;
    });
}

bool operator==(const AppHello& a, const AppHello& b) {
    return same(a.type, b.type) && same(a.route, b.route) && same(a.app, b.app) && same(a.session, b.session);
}

// ---- RouteStatus

RouteStatus RouteStatus::make(Kind kind, std::string device, bool online, Install installed,
                              std::optional<std::vector<std::string>> peers, std::optional<bool> admitsOstrelPad,
                              std::optional<std::int64_t> devices, std::optional<bool> ignored) {
    return RouteStatus{
        .kind = std::string(rawValue(kind)),
        .device = std::move(device),
        .online = online,
        .installed = std::string(rawValue(installed)),
        .peers = std::move(peers),
        .admitsOstrelPad = admitsOstrelPad,
        .devices = devices,
        .ignored = ignored,
    };
}

std::optional<RouteStatus::Kind> RouteStatus::routeKind() const { return fromRawValue<Kind>(kind); }

RouteStatus::Install RouteStatus::install() const {
    return fromRawValue<Install>(installed).value_or(Install::unknown);
}

// A route that says nothing about being ignored counts as not ignored.
bool RouteStatus::isIgnored() const { return ignored.value_or(false); }

bool RouteStatus::lists(std::string_view peer) const {
    if (!peers) return false;
    return std::any_of(peers->begin(), peers->end(),
                       [&](const std::string& name) { return Platform::Text::equalIgnoringCase(name, peer); });
}

bool operator==(const RouteStatus& a, const RouteStatus& b) {
    return same(a.kind, b.kind) && same(a.device, b.device) && a.online == b.online && same(a.installed, b.installed) &&
           same(a.peers, b.peers) && same(a.admitsOstrelPad, b.admitsOstrelPad) && same(a.devices, b.devices) &&
           same(a.ignored, b.ignored);
}

// ---- BridgeStatus

std::optional<std::size_t> BridgeStatus::routeIndex(const AppHello& hello, const std::vector<RouteStatus>& routes) {
    // No kind, no online route of that kind, or several that can't be told apart all give none.
    // The caller can't see from the result which of these it was.
    const auto kind = kindOf(hello);
    if (!kind) return std::nullopt;

    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < routes.size(); ++i) {
        if (isOnline(routes[i], *kind)) candidates.push_back(i);
    }
    if (candidates.empty()) return std::nullopt;

    switch (*kind) {
    case RouteStatus::Kind::usb: {
        // One device in all: with two iPads behind USB, neither can be told apart.
        std::int64_t total = 0;
        for (std::size_t i : candidates) {
            // A route without a device count stands for one device, so a lone route without a
            // count matches, while one reporting 2 does not. The counts come from a message and
            // may be any 64-bit value, so a sum that overflows ends the search instead of wrapping
            // to a number that might pass the test below.
            if (__builtin_add_overflow(total, routes[i].devices.value_or(1), &total)) return std::nullopt;
        }
        if (total != 1) return std::nullopt;
        return candidates.front();
    }
    case RouteStatus::Kind::wifi: {
        // A session name has to be listed by an online route. If none lists it, there is no
        // fallback, even to a single Wi-Fi route, since the Pad is then in a session that route
        // doesn't report. An empty name is treated like an absent one.
        if (hello.session && !hello.session->empty()) {
            for (std::size_t i : candidates) {
                if (routes[i].lists(*hello.session)) return i;
            }
            return std::nullopt;
        }
        // Without a name, only the number of routes can settle it: one is taken, two or more are
        // ambiguous.
        if (candidates.size() == 1) return candidates.front();
        return std::nullopt;
    }
    // Several online routes of this kind are not told apart; the first in list order is taken.
    case RouteStatus::Kind::mac: return candidates.front();
    case RouteStatus::Kind::other: break;
    }
    return std::nullopt;
}

std::optional<RouteStatus> BridgeStatus::route(const AppHello& hello) const {
    const auto index = routeIndex(hello, routes);
    if (!index) return std::nullopt;
    return routes[*index];
}

std::optional<RouteStatus> BridgeStatus::ignoredRoute(const AppHello& hello) const {
    // When the hello matches one route, that route alone decides, whatever the others of its kind
    // say.
    if (const auto found = route(hello)) {
        if (found->isIgnored()) return found;
        return std::nullopt;
    }
    // Without a single match, the answer is given only if the online routes of this kind agree.
    // Two ignored Wi-Fi routes and a hello without a session give the first of them; if one of the
    // two is not ignored, the Pad may be on that one and the result is none.
    const auto kind = kindOf(hello);
    if (!kind) return std::nullopt;
    const RouteStatus* first = nullptr;
    for (const RouteStatus& candidate : routes) {
        if (!isOnline(candidate, *kind)) continue;
        if (!candidate.isIgnored()) return std::nullopt;
        if (first == nullptr) first = &candidate;
    }
    if (first == nullptr) return std::nullopt;
    return *first;
}

bool BridgeStatus::hasOnlineRoute(const AppHello& hello, const std::vector<RouteStatus>& routes) {
    const auto kind = kindOf(hello);
    // A hello that names no route counts as having one, the opposite of routeIndex(), which finds
    // none for it. The test below is also looser: two USB devices behind an online route give true
    // here, though routeIndex() can't choose.
    if (!kind) return true;
    return std::any_of(routes.begin(), routes.end(), [&](const RouteStatus& r) { return isOnline(r, *kind); });
}

bool BridgeStatus::hasOnlineRoute(const AppHello& hello) const { return hasOnlineRoute(hello, routes); }

// Needs no hello, and peers listed by offline routes or routes of another kind don't count.
bool BridgeStatus::anySessionLists(std::string_view peer) const {
    return std::any_of(routes.begin(), routes.end(),
                       [&](const RouteStatus& r) { return isOnline(r, RouteStatus::Kind::wifi) && r.lists(peer); });
}

std::string BridgeStatus::encodedLine() const {
    const StampedLine parts = encodedForSending();
    // Without a send time the two pieces join directly, since the tail brings its own comma or
    // closing brace.
    if (sentAt) return parts.line(*sentAt);
    return parts.head + parts.tail;
}

BridgeStatus::StampedLine BridgeStatus::encodedForSending() const {
    // The keys before "sentAt" and those after it are two objects; the head
    // is the first without its closing brace, the tail the members of the
    // second.
    Json before = Json::object();
    // The head has members in every case, so a comma may follow it whatever the optional fields
    // hold.
    before["type"] = type;
    before["version"] = version;
    before["soundSwitchRunning"] = soundSwitchRunning;
    if (soundSwitchLaunched) before["soundSwitchLaunched"] = JsonLine::dateJson(*soundSwitchLaunched);
    before["needsRestart"] = needsRestart;
    Json list = Json::array();
    for (const RouteStatus& r : routes) list.push_back(routeJson(r));
    before["routes"] = std::move(list);
    Json after = Json::object();
    if (bridgeVersion) after["bridgeVersion"] = *bridgeVersion;

    StampedLine parts;
    parts.head = JsonLine::compact(before);
    parts.head.pop_back();  // "}"
    std::string members = JsonLine::compact(after);
    // An empty second object is "{}", and swapping its brace for a comma would give ",}", which is
    // not JSON. The tail then only closes the head.
    if (after.empty()) {
        parts.tail = "}\n";
    } else {
        // The opening brace becomes the comma that joins the members to what stands before:
        // {"bridgeVersion":"2"} turns into ,"bridgeVersion":"2"} and its closing brace now closes
        // the whole status.
        members.front() = ',';
        parts.tail = std::move(members) + "\n";
    }
    return parts;
}

std::string BridgeStatus::StampedLine::rest(Date sentAt) const {
    return ",\"sentAt\":" + JsonLine::compact(JsonLine::dateJson(sentAt)) + tail;
}

std::optional<BridgeStatus> BridgeStatus::decode(std::string_view line) {
    const auto value = JsonLine::parse(line);
    if (!value) return std::nullopt;
    return fromJson(*value);
}

std::optional<BridgeStatus> BridgeStatus::fromJson(const Json& parsed) {
    return JsonLine::decodeValue<BridgeStatus>(parsed, [](const Json& json) {
        using namespace JsonLine;
        BridgeStatus status;
        status.type = text(required(json, "type"));
        status.version = integer(required(json, "version"));
        status.soundSwitchRunning = boolean(required(json, "soundSwitchRunning"));
        status.soundSwitchLaunched = optionalField(json, "soundSwitchLaunched", date);
        status.needsRestart = boolean(required(json, "needsRestart"));
        status.routes = list<RouteStatus>(required(json, "routes"), routeFromJson);
        status.sentAt = optionalField(json, "sentAt", date);
        status.bridgeVersion = optionalField(json, "bridgeVersion", text);
        return status;
    });
}

// The send time takes part, so two statuses that differ only in sentAt are not equal.
bool operator==(const BridgeStatus& a, const BridgeStatus& b) {
    return same(a.type, b.type) && a.version == b.version && a.soundSwitchRunning == b.soundSwitchRunning &&
           same(a.soundSwitchLaunched, b.soundSwitchLaunched) && a.needsRestart == b.needsRestart &&
           same(a.routes, b.routes) && same(a.sentAt, b.sentAt) && same(a.bridgeVersion, b.bridgeVersion);
}

// ---- incoming lines

IncomingLine decodeIncoming(std::string_view line) {
    const auto value = JsonLine::parse(line);
    if (!value) return std::monostate{};
    const auto header = LineHeader::fromJson(*value);
    if (!header) return std::monostate{};
    // A type that is present but unknown matches no branch. A known one whose message fails to
    // decode, such as a hello without "app", falls through to the same empty result and is not
    // tried as another message.
    if (!header->type) {
        if (auto library = SoundSwitchLibrary::fromJson(*value)) return std::move(*library);
    } else if (*header->type == AppHello::typeName) {
        if (auto hello = AppHello::fromJson(*value)) return std::move(*hello);
    } else if (*header->type == BridgeStatus::typeName) {
        if (auto status = BridgeStatus::fromJson(*value)) return std::move(*status);
    }
    return std::monostate{};
}
