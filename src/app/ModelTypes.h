#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mappings/RawValue.h"

// The value types the application model publishes: route rows, problem cards,
// the status, checklist lines, the settings tab, the outcome message and
// SoundSwitch's ignored devices. AppModel re-exports them as AppModel::RouteRow and so on.
namespace App {

// The selected tab of the Settings window.
enum class SettingsTab { general, mappings, diagnostics };

// The outcome of the last install or restore.
struct Message {
    std::string text;
    bool isError = false;
    bool operator==(const Message&) const = default;
};

// One entry of SoundSwitch's ignored-device list.
struct IgnoredDevice {
    std::string name;
    // SoundSwitch's instance number for a device it sees more than once.
    std::optional<int64_t> instance;

    // “name”, or “name” (n) for an instance of 1 or more.
    std::string logName() const;

    bool operator==(const IgnoredDevice&) const = default;
};

// One way Ostrel Pad's MIDI reaches SoundSwitch.
struct RouteRow {
    enum class Kind { mac, usb, wifi, other };
    enum class Install { installed, outOfDate, missing };
    enum class Live { online, offline, pluggedNotEnabled, sessionEmpty, closedToOstrelPad };

    Kind kind = Kind::other;
    // The MIDI device name: the ticked list's spelling when ticked.
    std::string device;
    bool enabled = false;
    bool inProject = false;
    std::optional<Install> install;
    Live live = Live::offline;
    // Running peers of a network session; absent for other rows.
    std::optional<std::vector<std::string>> peers;
    std::optional<bool> admitsAnyone;
    // The name under which SoundSwitch's ignore list holds the device.
    std::optional<std::string> ignoredName;

    // kind's raw value + ":" + device.
    std::string id() const;
    bool ignored() const { return ignoredName.has_value(); }
    std::string title() const;
    // The connection text, plus " · ignored by SoundSwitch" when ignored.
    std::string liveText() const;

    bool operator==(const RouteRow&) const = default;

    // Where routes are ranked: USB-C, Wi-Fi, this Mac, other devices.
    static int rank(Kind kind);
};

// One problem card.
struct Problem {
    // What the card is about; also its identity. Three members carry a text.
    struct Kind {
        enum class Case {
            noProject,
            unreadableProject,
            localNetwork,
            ignored,  // text: the route row's id
            mappings,
            usbNotEnabled,  // text: the iPad's USB product name
            sessionClosed,  // text: the session row's device
            macSlept,
        };
        Case value = Case::noProject;
        std::string text;

        static Kind noProject() { return {Case::noProject, {}}; }
        static Kind unreadableProject() { return {Case::unreadableProject, {}}; }
        static Kind localNetwork() { return {Case::localNetwork, {}}; }
        static Kind ignored(std::string rowId) { return {Case::ignored, std::move(rowId)}; }
        static Kind mappings() { return {Case::mappings, {}}; }
        static Kind usbNotEnabled(std::string name) { return {Case::usbNotEnabled, std::move(name)}; }
        static Kind sessionClosed(std::string device) { return {Case::sessionClosed, std::move(device)}; }
        static Kind macSlept() { return {Case::macSlept, {}}; }

        bool operator==(const Kind&) const = default;
    };

    enum class Severity { blocking, advice };

    enum class Action {
        openSoundSwitch,
        details,
        install,
        openAudioMIDISetup,
        restartSoundSwitch,
        openLocalNetworkSettings,
        turnOnLocalNetwork,
        continueSetup,
    };

    Kind kind;
    Severity severity = Severity::advice;
    std::string message;
    std::optional<Action> action;

    const Kind& id() const { return kind; }
    bool operator==(const Problem&) const = default;

    // The button title of an action.
    static std::string_view title(Action action);
};

// The status sentence's state.
struct Status {
    enum class Case { ready, cantReach, soundSwitchClosed, waiting };

    Case value = Case::waiting;
    // The route that reaches SoundSwitch; present exactly for ready.
    std::optional<RouteRow> route;

    static Status ready(RouteRow row) { return {Case::ready, std::move(row)}; }
    static Status cantReach() { return {Case::cantReach, std::nullopt}; }
    static Status soundSwitchClosed() { return {Case::soundSwitchClosed, std::nullopt}; }
    static Status waiting() { return {Case::waiting, std::nullopt}; }

    std::string sentence() const;
    bool operator==(const Status&) const = default;
};

// One line of the checklist.
struct CheckItem {
    struct Button {
        std::string title;
        Problem::Action action;
        bool operator==(const Button&) const = default;
    };

    std::string id;
    std::string title;
    std::string detail;
    std::optional<std::string> emphasis;
    bool done = false;
    std::optional<Button> button;

    bool operator==(const CheckItem&) const = default;
};

}  // namespace App

// The route kinds carry the same raw values as the status message's.
template <>
struct RawValues<App::RouteRow::Kind> {
    using Kind = App::RouteRow::Kind;
    static constexpr std::array cases{Kind::mac, Kind::usb, Kind::wifi, Kind::other};
    static constexpr std::array<std::string_view, 4> raws{"mac", "usb", "wifi", "other"};
};

namespace std {
template <>
struct hash<App::Problem::Kind> {
    size_t operator()(const App::Problem::Kind& kind) const noexcept {
        return hash<string>{}(kind.text) * 31 + static_cast<size_t>(kind.value);
    }
};
}  // namespace std
