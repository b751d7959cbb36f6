#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/MIDIWatch.h"
#include "app/ModelTypes.h"
#include "mappings/MappingInstaller.h"
#include "sync/BridgeMessages.h"
#include "sync/BridgeServer.h"

// Everything the app layer's derivations read, as one value. AppModel
// gathers it from its fields (and from the two system questions: which
// project SoundSwitch has open, whether SoundSwitch is installed); the route
// rows, problems, status, checklist and status message are pure functions of it.
struct ModelState {
    BridgeServer::Snapshot server;
    // The snapshot's project, else the one SoundSwitch records as open.
    std::optional<std::filesystem::path> project;
    std::optional<MappingInstaller::Plan> plan;
    std::optional<std::string> planError;

    bool soundSwitchInstalled = false;
    bool soundSwitchRunning = false;
    bool soundSwitchNeedsRestart = false;
    bool restartingSoundSwitch = false;
    bool busy = false;
    bool projectUnreadable = false;
    bool serverStarted = false;
    bool setupWindowOpen = false;

    std::vector<MIDIWatch::Source> midiSources;
    // USB product names of the iPads on USB, and those without a MIDI source.
    std::vector<std::string> pluggedIPads;
    std::vector<std::string> usbIPadsNotEnabled;

    // The ticked device names, in order; names unticked during this run; the
    // lower-cased names ever unticked (kept across runs).
    std::vector<std::string> devices;
    std::vector<std::string> untickedNames;
    std::set<std::string> untickedRoutes;

    std::vector<App::IgnoredDevice> ignoredDevices;
};
