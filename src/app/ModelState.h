#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/MIDIWatch.h"
#include "app/ModelTypes.h"
#include "app/SetupStep.h"
#include "mappings/MappingInstaller.h"
#include "sync/BridgeMessages.h"
#include "sync/BridgeServer.h"

// The application model's state, as one value: AppModel keeps exactly one,
// the windows read it through AppModelInterface's getters, and the route rows,
// problems, status, checklist and status message are pure functions of it.
// A new field is one line here plus its getter in AppModelInterface.
struct ModelState {
    // The bridge server's latest snapshot (an empty one before the first).
    BridgeServer::Snapshot server;
    // Asked of the machine afresh before every derivation: the snapshot's
    // project, else the one SoundSwitch records as open; whether SoundSwitch
    // is installed.
    std::optional<std::filesystem::path> project;
    bool soundSwitchInstalled = false;

    // For the open project and the ticked device names; none without a
    // project or when planning failed.
    std::optional<MappingInstaller::Plan> plan;
    std::optional<std::string> planError;
    bool projectUnreadable = false;

    bool soundSwitchRunning = false;
    // SoundSwitch ran when the computer woke and hasn't been restarted since.
    bool soundSwitchNeedsRestart = false;
    // SoundSwitch is being quit and reopened by this application.
    bool restartingSoundSwitch = false;
    // An install or restore runs; its current step; the outcome of the last one.
    bool busy = false;
    std::optional<std::string> progress;
    std::optional<App::Message> message;
    // Newest first.
    std::vector<MappingInstaller::Backup> backups;
    // Oldest first, at most AppModel::logLimit lines.
    std::vector<std::string> log;

    bool serverStarted = false;
    bool localNetworkAsked = false;
    bool setupDone = false;
    // Only the setup window writes it: true while its content is on screen.
    bool setupWindowOpen = false;
    // A step the setup window should show; it sets it back to none.
    std::optional<SetupView::Step> setupStepRequest;
    App::SettingsTab settingsTab = App::SettingsTab::general;

    bool openAtLogin = false;
    // The user changed open-at-login once.
    bool openAtLoginChosen = false;
    std::optional<std::string> loginError;
    bool autoOpenAudioMIDISetup = true;

    std::vector<MIDIWatch::Source> midiSources;
    // USB product names of the iPads on USB (sorted, each once), and those
    // without a MIDI source.
    std::vector<std::string> pluggedIPads;
    std::vector<std::string> usbIPadsNotEnabled;

    // The ticked device names, in the order ticked; names unticked during
    // this run; the lower-cased names ever unticked (kept across runs).
    std::vector<std::string> devices;
    std::vector<std::string> untickedNames;
    std::set<std::string> untickedRoutes;

    std::vector<App::IgnoredDevice> ignoredDevices;
};
