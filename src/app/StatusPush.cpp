/*
 * Computes what is reported outside the model: the status message, the log lines for MIDI routes,
 * and the outcome of a USB check. The functions keep no state of their own. The caller passes in
 * the earlier rows or the previous check's lists, and the result carries what the next call needs.
 */
#include "app/StatusPush.h"

#include <algorithm>

#include "app/AppTexts.h"

namespace App {

namespace T = AppTexts;
using Kind = RouteRow::Kind;

namespace {

std::string str(std::string_view text) { return std::string(text); }

// Sorting comes first because std::unique removes only neighbouring duplicates: B, A, B becomes A,
// B.
std::vector<std::string> distinctSorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

BridgeStatus bridgeStatus(const ModelState& state, std::optional<std::chrono::system_clock::time_point> launched,
                          std::optional<std::string> bridgeVersion) {
    BridgeStatus status;
    status.soundSwitchRunning = state.soundSwitchRunning;
    // A launch date passed in while SoundSwitch is closed is dropped.
    if (state.soundSwitchRunning) status.soundSwitchLaunched = launched;
    status.needsRestart = state.soundSwitchNeedsRestart;
    for (const auto& row : routeRows(state)) status.routes.push_back(routeStatus(state, row));
    status.bridgeVersion = std::move(bridgeVersion);
    return status;
}

std::map<std::string, std::string> onlineRoutes(const RouteRows& rows) {
    std::map<std::string, std::string> online;
    for (const auto& row : rows) {
        if (row.live != RouteRow::Live::online) continue;
        std::string name;
        switch (row.kind) {
        case Kind::mac: name = str(T::macTitle); break;
        case Kind::usb: name = str(T::usbTitle) + " (“" + row.device + "”)"; break;
        case Kind::wifi: name = str(T::wifiTitle) + " (“" + row.device + "”)"; break;
        case Kind::other: name = row.device; break;
        }
        // emplace keeps the first name if an id comes twice.
        online.emplace(row.id(), std::move(name));
    }
    return online;
}

// Only ids are compared, so a changed display name alone gives no line. With ids a, b before and
// b, c after, c is logged as connected, then a as disconnected.
std::vector<std::string> midiChangeLines(const RouteRows& before, const RouteRows& after) {
    const auto was = onlineRoutes(before);
    const auto now = onlineRoutes(after);
    std::vector<std::string> lines;
    for (const auto& [id, name] : now)
        if (!was.contains(id)) lines.push_back(str(T::midiPrefix) + name + str(T::midiConnected));
    for (const auto& [id, name] : was)
        if (!now.contains(id)) lines.push_back(str(T::midiPrefix) + name + str(T::midiDisconnected));
    return lines;
}

USBCheck checkUSB(const USBCheckInput& input) {
    USBCheck check;
    check.pluggedIPads = distinctSorted(input.usbIPads);
    // An unplugged iPad loses its mark, so Audio MIDI Setup can be opened for it again after it
    // returns.
    for (const auto& name : input.openedAudioMIDISetupFor)
        if (contains(check.pluggedIPads, name)) check.openedAudioMIDISetupFor.insert(name);

    // An iPad first found without MIDI goes only into pending; if the next check finds it again,
    // it is confirmed here.
    std::vector<std::string> confirmed;
    for (const auto& name : input.withoutMIDI)
        if (contains(input.pending, name)) confirmed.push_back(name);
    check.notEnabled = distinctSorted(std::move(confirmed));
    // The whole list is handed on, not just the confirmed names, or no iPad could be confirmed
    // next time.
    check.pending = input.withoutMIDI;
    // The comparison is by order too, so input.notEnabled must be the sorted list an earlier check
    // returned. Unchanged means no log lines and nothing to open.
    if (check.notEnabled == input.notEnabled) return check;

    // Reached only after a change, so an empty list means the last waiting iPad is gone.
    if (check.notEnabled.empty()) check.logLines.push_back(str(T::noIPadWaiting));
    std::vector<std::string> added;
    for (const auto& name : check.notEnabled)
        if (!contains(input.notEnabled, name)) added.push_back(name);
    if (!added.empty()) {
        check.logLines.push_back(str(T::iPadNotEnabled));
        // A name already opened for still causes the log line but is not opened twice.
        for (const auto& name : added)
            if (!check.openedAudioMIDISetupFor.contains(name)) check.openFor.push_back(name);
        if (!input.autoOpenAudioMIDISetup) check.openFor.clear();
    }
    return check;
}

std::string loginErrorText(const std::string& description) {
    return str(T::loginErrorStart) + description + str(T::loginErrorEnd);
}

}  // namespace App
