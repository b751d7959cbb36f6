#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/ModelState.h"
#include "app/RouteRows.h"

// What the model tells the outside world: the status message for the Pads,
// the MIDI route log lines, the USB iPads that need enabling.
namespace App {

// The status message. launched is the running SoundSwitch's launch date, used
// only while SoundSwitch runs; bridgeVersion is this application's version.
BridgeStatus bridgeStatus(const ModelState& state, std::optional<std::chrono::system_clock::time_point> launched,
                          std::optional<std::string> bridgeVersion);

// Route id → display name, for every online row.
std::map<std::string, std::string> onlineRoutes(const RouteRows& rows);

// "MIDI: <name> connected" for every route that came online, then
// "MIDI: <name> disconnected" for every route that went, each in id order.
std::vector<std::string> midiChangeLines(const RouteRows& before, const RouteRows& after);

// The three-second USB check. An iPad counts as not enabled only when two
// checks in a row find it without a MIDI source.
struct USBCheckInput {
    std::vector<std::string> usbIPads;     // as the watcher lists them
    std::vector<std::string> withoutMIDI;  // the watcher's iPads without a MIDI source
    std::vector<std::string> pending;      // withoutMIDI of the previous check
    std::vector<std::string> notEnabled;   // the published list so far
    std::set<std::string> openedAudioMIDISetupFor;
    bool autoOpenAudioMIDISetup = true;
};
struct USBCheck {
    std::vector<std::string> pluggedIPads;  // distinct, ascending
    std::vector<std::string> pending;
    std::vector<std::string> notEnabled;            // distinct, ascending
    std::set<std::string> openedAudioMIDISetupFor;  // forgets unplugged iPads
    std::vector<std::string> logLines;              // in order, before any opening
    // The iPads to open Audio MIDI Setup for; on success the caller adds them
    // to openedAudioMIDISetupFor.
    std::vector<std::string> openFor;
};
USBCheck checkUSB(const USBCheckInput& input);

// The login-item failure sentence.
std::string loginErrorText(const std::string& description);

}  // namespace App
