/*
 * Builds the list of MIDI routes from a model state and answers questions about it: which are
 * ready, which the connected apps use, and which should be ticked. RowBuilder merges live MIDI
 * sources, plugged-in iPads, the ticked and unticked names, the install plan and the ignore list
 * into rows. Rows are then turned into statuses at the same positions, so that an index found for
 * an app's hello also picks the row. Functions taking both a state and rows expect rows made from
 * that same state. The state is read and not changed; new choices are returned as copies.
 */
#include "app/RouteRows.h"

#include <algorithm>
#include <set>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "mappings/MIDIMap.h"
#include "platform/Text.h"

namespace App {

using Kind = RouteRow::Kind;
using Live = RouteRow::Live;
using Install = RouteRow::Install;

namespace {

// An empty peer list still marks a session; just an absent one marks a plain source.
bool isSession(const MIDIWatch::Source& source) { return source.connectedPeers.has_value(); }

// How many plain (non-session) sources have the name.
int64_t plainSources(const ModelState& state, std::string_view name) {
    return std::count_if(state.midiSources.begin(), state.midiSources.end(),
                         [&](const MIDIWatch::Source& s) { return !isSession(s) && s.matches(name); });
}

bool containsIgnoringCase(const std::vector<std::string>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return Platform::Text::equalIgnoringCase(n, name); });
}

// Keeps case differences apart, unlike the helper above. Ticks are tested this way, which is why
// rows first take over the ticked spelling through listed().
bool containsExactly(const std::vector<std::string>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return Platform::Text::equal(n, name); });
}

// Builds the rows from one state; the building blocks read it.
class RowBuilder {
public:
    // Keeps a reference, so the state must outlive the builder.
    explicit RowBuilder(const ModelState& state) : state_(state) {}

    // The order matters: addListedRows fills in names no earlier step has covered, so it must run
    // last. The rows are moved out at the end, so a builder serves for one call.
    RouteRows build() {
        addMacRow();
        addUSBRows();
        addSessionRows();
        addListedRows();
        return std::move(rows_);
    }

private:
    int64_t plainSources(std::string_view name) const { return App::plainSources(state_, name); }
    bool online(std::string_view name) const { return plainSources(name) > 0; }

    // The ticked list's spelling of the name, else the name itself.
    std::string listed(std::string_view name) const {
        for (const auto& device : state_.devices)
            if (Platform::Text::equalIgnoringCase(device, name)) return device;
        return std::string(name);
    }

    bool inProject(std::string_view name) const {
        return state_.plan && containsIgnoringCase(state_.plan->allDevices, name);
    }

    // Absent means that there is no plan or that the plan doesn't list this exact name, which
    // differs from missing. A device that exists but has nothing right yet (alreadyRight of 0) is
    // missing; with 10 right and 2 changes it is outOfDate, and with 10 and 0 it is installed.
    std::optional<Install> installState(std::string_view name) const {
        if (!state_.plan) return std::nullopt;
        for (const auto& device : state_.plan->devices) {
            if (!Platform::Text::equal(device.name, name)) continue;
            if (device.exists && device.alreadyRight != 0)
                return device.changes() != 0 ? Install::outOfDate : Install::installed;
            return Install::missing;
        }
        return std::nullopt;
    }

    // SoundSwitch ignores a device as a whole (an entry without instance) or
    // one instance at a time; a device present n times counts as ignored only
    // when instances 0 to n − 1 are all listed.
    std::optional<std::string> ignoredName(const std::vector<std::string>& names, int64_t instances) const {
        std::vector<const App::IgnoredDevice*> kept;
        for (const auto& entry : state_.ignoredDevices)
            if (containsIgnoringCase(names, entry.name)) kept.push_back(&entry);
        if (kept.empty()) return std::nullopt;
        // Must come before the numbers are gathered: past this line every kept entry has an
        // instance, which the dereference below relies on.
        if (std::any_of(kept.begin(), kept.end(), [](auto* e) { return !e->instance; })) return kept.front()->name;
        // A device that isn't present is judged as one instance, so an entry for instance 0 is
        // enough to show it as ignored.
        const int64_t n = instances == 0 ? 1 : instances;
        std::set<int64_t> listedInstances;
        for (auto* entry : kept) listedInstances.insert(*entry->instance);
        // With two sources, entries 0 and 1 make the device ignored; entry 0 alone does not,
        // because instance 1 still gets through.
        for (int64_t i = 0; i < n; ++i)
            if (!listedInstances.contains(i)) return std::nullopt;
        return kept.front()->name;
    }

    RouteRow row(Kind kind, std::string device, Live live) const {
        RouteRow r;
        r.kind = kind;
        r.enabled = containsExactly(state_.devices, device);
        r.inProject = inProject(device);
        r.install = installState(device);
        r.live = live;
        // Moved last, since the lookups above still read the name.
        r.device = std::move(device);
        return r;
    }

    bool listedAs(Kind kind, std::string_view device) const {
        return std::any_of(rows_.begin(), rows_.end(), [&](const RouteRow& r) {
            return r.kind == kind && Platform::Text::equalIgnoringCase(r.device, device);
        });
    }

    void addMacRow() {
        const std::string_view mac = MIDIMap::deviceName;
        // An offline Mac port gets a row just when the user has ticked or unticked it before.
        if (!online(mac) && !containsIgnoringCase(state_.devices, mac) &&
            !containsIgnoringCase(state_.untickedNames, mac))
            return;
        RouteRow r = row(Kind::mac, listed(mac), online(mac) ? Live::online : Live::offline);
        r.ignoredName = ignoredName({r.device}, plainSources(r.device));
        rows_.push_back(std::move(r));
    }

    // With no iPad plugged in, one row stands for the iPad that will be: a
    // first setup ticks it, so the cable works the first time it is plugged
    // in, not only after an install during the show.
    void addUSBRows() {
        static const std::vector<std::string> placeholder{"iPad"};
        const auto& names = state_.pluggedIPads.empty() ? placeholder : state_.pluggedIPads;
        for (const auto& name : names) {
            std::string device = listed(name);
            // Two plugged-in iPads with one name share a row; routeStatus reports how many there
            // are.
            if (listedAs(Kind::usb, device)) continue;
            // A live source wins over the not-enabled list, so an iPad found in both counts as
            // online.
            Live live = online(name)                                       ? Live::online
                        : containsExactly(state_.usbIPadsNotEnabled, name) ? Live::pluggedNotEnabled
                                                                           : Live::offline;
            RouteRow r = row(Kind::usb, std::move(device), live);
            r.ignoredName = ignoredName({r.device}, plainSources(r.device));
            rows_.push_back(std::move(r));
        }
    }

    void addSessionRows() {
        for (const auto& source : state_.midiSources) {
            if (!isSession(source) || source.names.empty()) continue;
            // A session can go by several names. The first is the default, but a ticked name that
            // matches the source replaces it, so the row is recognized as ticked.
            std::string device = source.names.front();
            for (const auto& ticked : state_.devices) {
                if (source.matches(ticked)) {
                    device = ticked;
                    break;
                }
            }
            // Sessions that end up with the same name keep the row of the first one.
            if (listedAs(Kind::wifi, device)) continue;
            const auto& policy = source.joinPolicy;
            // Connected peers make the session online whatever its policy. Without peers, an
            // unknown policy counts as open (sessionEmpty), and just a known policy other than 2
            // counts as closed.
            Live live = !source.connectedPeers->empty() ? Live::online
                        : (!policy || *policy == 2)     ? Live::sessionEmpty
                                                        : Live::closedToOstrelPad;
            RouteRow r = row(Kind::wifi, std::move(device), live);
            r.peers = source.connectedPeers;
            // Left absent for an unknown policy, so that it isn't mistaken for a refusal.
            if (policy) r.admitsAnyone = *policy == 2;
            // Looks up all of the session's names, as the ignore list may hold another one than
            // the row shows, and counts the session as one instance.
            r.ignoredName = ignoredName(source.names, 1);
            rows_.push_back(std::move(r));
        }
    }

    // Gives ticked and unticked names without a live counterpart a row, so they stay visible while
    // the device is away. Ticked names come first.
    void addListedRows() {
        static const std::string sessionKey = Platform::Text::caseKey("session");
        std::vector<std::string> names = state_.devices;
        names.insert(names.end(), state_.untickedNames.begin(), state_.untickedNames.end());
        for (const auto& name : names) {
            // Checks rows of all kinds, including those added in this loop, so a name in both
            // lists gets one row.
            if (std::any_of(rows_.begin(), rows_.end(),
                            [&](const RouteRow& r) { return Platform::Text::equalIgnoringCase(r.device, name); }))
                continue;
            RouteRow r;
            // No source is left to tell the kind, so the name decides: "session" anywhere in it,
            // in any case, means Wi-Fi. Such a row is offline, since addSessionRows has handled
            // the live sessions.
            if (Platform::Text::caseKey(name).find(sessionKey) != std::string::npos) {
                r = row(Kind::wifi, name, Live::offline);
                r.ignoredName = ignoredName({name}, 1);
            } else {
                // The prefix is case-sensitive: "iPad Air" becomes a USB row, "ipad air" one of
                // kind other.
                const Kind kind = name.starts_with("iPad") ? Kind::usb : Kind::other;
                r = row(kind, name, online(name) ? Live::online : Live::offline);
                r.ignoredName = ignoredName({name}, plainSources(name));
            }
            rows_.push_back(std::move(r));
        }
    }

    const ModelState& state_;
    RouteRows rows_;
};

BridgeStatus::RouteStatus::Install statusInstall(std::optional<Install> install) {
    using Wire = BridgeStatus::RouteStatus::Install;
    if (!install) return Wire::unknown;
    switch (*install) {
    case Install::installed: return Wire::installed;
    case Install::outOfDate: return Wire::outOfDate;
    case Install::missing: return Wire::missing;
    }
    return Wire::unknown;
}

// None for an app that names no route or says it isn't connected; such a result matches no row in
// routesInUse.
std::optional<Kind> helloKind(const AppHello& hello) {
    auto route = hello.appRoute();
    if (!route) return std::nullopt;
    switch (*route) {
    case AppHello::Route::usb: return Kind::usb;
    case AppHello::Route::wifi: return Kind::wifi;
    case AppHello::Route::mac: return Kind::mac;
    case AppHello::Route::notConnected: return std::nullopt;
    }
    return std::nullopt;
}

// Must stay parallel to rows, one status per row in the same order, because routeIndex results are
// used as indexes into rows.
std::vector<BridgeStatus::RouteStatus> routeStatuses(const ModelState& state, const RouteRows& rows) {
    std::vector<BridgeStatus::RouteStatus> statuses;
    statuses.reserve(rows.size());
    for (const auto& row : rows) statuses.push_back(routeStatus(state, row));
    return statuses;
}

// Removes spaces (Unicode Zs) and tabs from both ends; line breaks stay.
std::string trimmedSpaces(std::string_view text) {
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    auto isBlank = [](UChar32 c) { return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR; };
    int32_t start = 0;
    // Steps by whole code points and moves start just past blanks. Malformed UTF-8 gives a
    // negative value and ends the trimming, so such bytes are kept.
    while (start < length) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT(s, next, length, c);
        if (c < 0 || !isBlank(c)) break;
        start = next;
    }
    int32_t end = length;
    // Stops at start, so text made of blanks alone ends as an empty string.
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(s, 0, previous, c);
        if (c < 0 || !isBlank(c)) break;
        end = previous;
    }
    return std::string(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

}  // namespace

RouteRows routeRows(const ModelState& state) { return RowBuilder(state).build(); }

// An absent install state passes just while no plan exists, when nothing can be known yet; with a
// plan it means not ready. Out-of-date mappings still count as ready.
bool isReady(const RouteRow& row, bool planKnown) {
    if (row.live != Live::online || !row.enabled || row.ignoredName) return false;
    if (!row.install) return !planKnown;
    return *row.install == Install::installed || *row.install == Install::outOfDate;
}

bool reaches(const ModelState& state, const RouteRow& row) { return isReady(row, state.plan.has_value()); }

// The row's kind is looked up among the status kinds by raw value and the result dereferenced, so
// a new row kind needs its counterpart there too.
BridgeStatus::RouteStatus routeStatus(const ModelState& state, const RouteRow& row) {
    using Wire = BridgeStatus::RouteStatus;
    const bool online = row.live == Live::online;
    Wire::Install install;
    if (row.enabled)
        install = statusInstall(row.install);
    else
        install = (!state.plan || row.inProject) ? Wire::Install::unknown : Wire::Install::missing;
    std::optional<int64_t> devices;
    if (row.kind == Kind::usb && online) {
        const int64_t count = plainSources(state, row.device);
        // The count is sent from 2 upwards, the case where one USB name stands for several
        // devices.
        if (count >= 2) devices = count;
    }
    // The row kinds and the status's route kinds share their raw values.
    return Wire::make(*fromRawValue<Wire::Kind>(rawValue(row.kind)), row.device, online, install, row.peers,
                      row.admitsAnyone, devices, row.ignoredName ? std::optional(true) : std::nullopt);
}

// Absent means that no app has named a route; an empty list means that apps did but no row fits.
// Callers treat the two differently. Two apps on one route list its row twice.
std::optional<RouteRows> routesInUse(const ModelState& state, const RouteRows& rows) {
    const auto statuses = routeStatuses(state, rows);
    bool named = false;
    RouteRows inUse;
    for (const auto& client : state.server.clients) {
        if (!client.hello || !client.hello->namesRoute()) continue;
        named = true;
        if (auto index = BridgeStatus::routeIndex(*client.hello, statuses)) {
            inUse.push_back(rows[*index]);
            continue;
        }
        // When no single row can be identified, all online rows of the kind the app reported are
        // taken as in use.
        const auto kind = helloKind(*client.hello);
        for (const auto& row : rows)
            if (row.live == Live::online && kind == row.kind) inUse.push_back(row);
    }
    if (!named) return std::nullopt;
    return inUse;
}

// Tries the kinds in order of preference and returns the first ready row. An empty inUse finds
// nothing and does not fall back to all rows.
std::optional<RouteRow> activeRoute(const RouteRows& rows, const std::optional<RouteRows>& inUse, bool planKnown) {
    const RouteRows& candidates = inUse ? *inUse : rows;
    for (Kind kind : {Kind::usb, Kind::wifi, Kind::mac, Kind::other})
        for (const auto& row : candidates)
            if (row.kind == kind && isReady(row, planKnown)) return row;
    return std::nullopt;
}

std::optional<RouteRow> activeRoute(const ModelState& state) {
    const RouteRows rows = routeRows(state);
    return activeRoute(rows, routesInUse(state, rows), state.plan.has_value());
}

// Differs from routesInUse: any hello, even one naming no route, switches to matching by app, and
// there is no fallback by kind.
RouteRows heardRoutes(const ModelState& state) {
    const RouteRows rows = routeRows(state);
    RouteRows heard;
    const bool anyHello = std::any_of(state.server.clients.begin(), state.server.clients.end(),
                                      [](const BridgeServer::Client& c) { return c.hello.has_value(); });
    if (anyHello) {
        const auto statuses = routeStatuses(state, rows);
        for (const auto& client : state.server.clients)
            if (client.hello)
                if (auto index = BridgeStatus::routeIndex(*client.hello, statuses)) heard.push_back(rows[*index]);
    } else {
        // With no hello to go by, the candidates are the ticked rows and those the project doesn't
        // hold.
        std::copy_if(rows.begin(), rows.end(), std::back_inserter(heard),
                     [](const RouteRow& r) { return r.enabled || !r.inProject; });
    }
    std::erase_if(heard, [](const RouteRow& r) { return r.live != Live::online; });
    std::stable_sort(heard.begin(), heard.end(), [](const RouteRow& a, const RouteRow& b) {
        return RouteRow::rank(a.kind) < RouteRow::rank(b.kind);
    });
    return heard;
}

// Keeps the first of equal names and their order. The comparison is exact after normalizing and
// trimming, so "iPad" and "ipad" both stay.
std::vector<std::string> cleanedDevices(const std::vector<std::string>& names) {
    std::vector<std::string> cleaned;
    for (const auto& name : names) {
        std::string device = trimmedSpaces(Platform::Text::nfc(name));
        if (device.empty() || std::find(cleaned.begin(), cleaned.end(), device) != cleaned.end()) continue;
        cleaned.push_back(std::move(device));
    }
    return cleaned;
}

// Ticking clears both records of an earlier unticking, and unticking writes both. untickedRoutes
// holds lowercased names, the form wasUnticked looks up.
DeviceChoice routeChoice(const ModelState& state, std::string_view device, bool enabled) {
    DeviceChoice choice{state.devices, state.untickedNames, state.untickedRoutes};
    const std::string lowered = Platform::Text::lowercased(device);
    if (enabled) {
        std::erase_if(choice.untickedNames,
                      [&](const std::string& n) { return Platform::Text::equalIgnoringCase(n, device); });
        choice.untickedRoutes.erase(lowered);
        choice.devices.emplace_back(device);
    } else {
        if (!containsIgnoringCase(choice.untickedNames, device)) choice.untickedNames.emplace_back(device);
        choice.untickedRoutes.insert(lowered);
        // Removes the exact spelling alone, so pass the row's device, which carries the ticked
        // spelling.
        std::erase_if(choice.devices, [&](const std::string& n) { return Platform::Text::equal(n, device); });
    }
    choice.devices = cleanedDevices(choice.devices);
    return choice;
}

bool wasUnticked(const ModelState& state, const RouteRow& row) {
    return state.untickedRoutes.contains(Platform::Text::lowercased(row.device));
}

// Absent means there is nothing to add. Routes the user unticked are passed over, so that choice
// isn't undone. Without a plan no row counts as in the project, so that test excludes nothing.
std::optional<std::vector<std::string>> devicesWithRoutesInUse(const ModelState& state) {
    std::vector<std::string> added;
    for (const auto& row : routeRows(state))
        if (!row.enabled && row.live == Live::online && !row.inProject && !wasUnticked(state, row))
            added.push_back(row.device);
    if (added.empty()) return std::nullopt;
    std::vector<std::string> devices = state.devices;
    devices.insert(devices.end(), added.begin(), added.end());
    return cleanedDevices(devices);
}

}  // namespace App
