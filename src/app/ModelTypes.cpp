/*
 * Turns route rows, problem actions and statuses into the texts the user reads, taking the fixed
 * wording from AppTexts. Each function depends on the value's own fields alone, so equal values
 * give equal texts. The switches have no default, which lets a compiler warn about a new enum
 * value left out; the return after a switch covers values outside the enum.
 */
#include "app/ModelTypes.h"

#include "app/AppTexts.h"

namespace App {

namespace T = AppTexts;

// The number appears from 1 up: instance 2 gives “Studio” (2), while 0 or no instance gives the
// quoted name alone.
std::string IgnoredDevice::logName() const {
    std::string text = "“" + name + "”";
    if (instance && *instance >= 1) text += " (" + std::to_string(*instance) + ")";
    return text;
}

// A lower rank comes first, so the cable precedes Wi-Fi, then this Mac, then other devices.
int RouteRow::rank(Kind kind) {
    switch (kind) {
    case Kind::usb: return 0;
    case Kind::wifi: return 1;
    case Kind::mac: return 2;
    case Kind::other: return 3;
    }
    return 3;
}

// The kind is part of the id, so one device name under two kinds still gives two different ids.
std::string RouteRow::id() const { return std::string(rawValue(kind)) + ":" + device; }

std::string RouteRow::title() const {
    switch (kind) {
    case Kind::mac: return std::string(T::macTitle);
    case Kind::usb: return std::string(T::usbTitle);
    case Kind::wifi: return std::string(T::wifiTitle);
    case Kind::other: return device;
    }
    return device;
}

namespace {

std::string connectionText(const RouteRow& row) {
    using Live = RouteRow::Live;
    using Kind = RouteRow::Kind;
    switch (row.live) {
    case Live::online: {
        // An absent peer list and an empty one are treated alike, and both fall through to the
        // general online text.
        if (row.peers && !row.peers->empty()) {
            std::string text(T::connectedTo);
            for (size_t i = 0; i < row.peers->size(); ++i) {
                if (i > 0) text += ", ";
                text += (*row.peers)[i];
            }
            return text;
        }
        return std::string(row.kind == Kind::mac ? T::macOnline : T::connected);
    }
    case Live::offline:
        if (row.kind == Kind::wifi) return std::string(T::sessionNotFound);
        if (row.kind == Kind::mac) return std::string(T::macOffline);
        return std::string(T::notConnected);
    case Live::pluggedNotEnabled: return std::string(T::pluggedNotEnabled);
    case Live::sessionEmpty: return std::string(T::sessionEmpty);
    case Live::closedToOstrelPad: return std::string(T::closedToOstrelPad);
    }
    return {};
}

}  // namespace

std::string RouteRow::liveText() const {
    std::string text = connectionText(*this);
    // Being ignored is independent of the live state, so it is added after the connection text
    // instead of replacing it.
    if (ignored()) text += T::ignoredSuffix;
    return text;
}

// The views point at literals, so callers may keep them without copying.
std::string_view Problem::title(Action action) {
    switch (action) {
    case Action::openSoundSwitch: return T::openSoundSwitch;
    case Action::details: return T::details;
    case Action::install: return T::install;
    case Action::openAudioMIDISetup: return T::openAudioMIDISetup;
    case Action::restartSoundSwitch: return T::restartSoundSwitch;
    case Action::openLocalNetworkSettings: return T::openLocalNetworkSettings;
    case Action::turnOnLocalNetwork: return T::turnOnLocalNetwork;
    case Action::continueSetup: return T::continueSetup;
    }
    return {};
}

std::string Status::sentence() const {
    switch (value) {
    case Case::ready: {
        if (!route) return {};  // the factory always gives ready a route
        // Only a route of kind other puts its device name into the sentence; the known kinds have
        // fixed wording.
        switch (route->kind) {
        case RouteRow::Kind::mac: return std::string(T::readyMac);
        case RouteRow::Kind::usb: return std::string(T::readyUSB);
        case RouteRow::Kind::wifi: return std::string(T::readyWifi);
        case RouteRow::Kind::other:
            return std::string(T::readyOtherStart) + route->device + std::string(T::readyOtherEnd);
        }
        return {};
    }
    case Case::cantReach: return std::string(T::cantReach);
    case Case::soundSwitchClosed: return std::string(T::soundSwitchClosed);
    case Case::waiting: return std::string(T::waiting);
    }
    return {};
}

}  // namespace App
