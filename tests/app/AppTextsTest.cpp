/*
 * Compares the app's wording with literal copies kept in the tests, so that a changed letter,
 * space or punctuation mark shows up as a failure. One test reads the text constants directly; the
 * other asks App::Problem for the button title of an action, which also checks the link between
 * the action and its words. Both walk a table of pairs in a single loop and share no state, so
 * they can run in either order. A deliberate change of wording has to be made in the app and in
 * the matching row here.
 */
#include "app/AppTexts.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>
#include <vector>

#include "app/ModelTypes.h"

namespace {

// Each fixed text beside the wording it must have, byte for byte.
TEST(AppTexts, EveryFixedTextIsVerbatim) {
    namespace T = AppTexts;
    // Sentence pieces keep their leading and trailing spaces and punctuation, because they are
    // checked before being joined with names. With the name Desk, ignoredStart, Desk,
    // ignoredMiddle, Desk, ignoredEnd give “SoundSwitch ignores Desk. In SoundSwitch’s MIDI
    // Devices, right-click “Desk” and stop ignoring it.” A space lost from a piece would run a
    // name into its neighbour. The table is written by hand, so a new constant is not checked
    // until it gets a row. The views point at string literals, which live for the whole run, so
    // the vector needs no copies.
    const std::vector<std::pair<std::string_view, std::string_view>> texts{
        {T::macTitle, "Ostrel Pad on this Mac"},
        {T::usbTitle, "iPad over USB-C"},
        {T::wifiTitle, "iPad over Wi-Fi"},
        {T::connectedTo, "Connected: "},
        {T::macOnline, "Ostrel Pad is open on this Mac"},
        {T::connected, "Connected"},
        {T::sessionNotFound, "Session not found"},
        {T::macOffline, "Ostrel Pad isn’t open on this Mac"},
        {T::notConnected, "Not connected"},
        {T::pluggedNotEnabled, "Plugged in, not enabled"},
        {T::sessionEmpty, "Session on, nobody connected"},
        {T::closedToOstrelPad, "Ostrel Pad can’t join: “Who may connect to me” isn’t Anyone"},
        {T::ignoredSuffix, " · ignored by SoundSwitch"},
        {T::noProjectInstalled, "Open SoundSwitch once so Ostrel Bridge can find your project."},
        {T::noProjectNotInstalled,
         "SoundSwitch isn’t on this Mac. Install it and open it once so Ostrel Bridge can find your project."},
        {T::unreadablePlan,
         "Ostrel Pad’s mappings can’t be checked in this project, so installs are paused. SoundSwitch may have "
         "updated; Details says why."},
        {T::unreadableProject,
         "This project can’t be read right now, so it doesn’t sync to the iPad; SoundSwitch may have updated."},
        {T::localNetworkNotStarted,
         "Ostrel Pad can’t find this Mac yet: Ostrel Bridge needs the local network, and macOS asks you first."},
        {T::localNetworkDenied,
         "Ostrel Pad can’t find this Mac: macOS doesn’t let Ostrel Bridge use the local network."},
        {T::localNetworkError, "Ostrel Pad can’t find this Mac."},
        {T::ignoredStart, "SoundSwitch ignores "},
        {T::ignoredMiddle, ". In SoundSwitch’s MIDI Devices, right-click “"},
        {T::ignoredEnd, "” and stop ignoring it."},
        {T::missingStart, "SoundSwitch doesn’t have Ostrel Pad’s mappings for "},
        {T::missingEnd, " yet."},
        {T::cableSentence, " Ostrel Pad uses the cable while it’s enabled."},
        {T::outdatedStart, "Ostrel Pad’s mappings for "},
        {T::outdatedEnd, " need an update."},
        {T::fileOutdated, "Ostrel Pad’s mappings in SoundSwitch need an update."},
        {T::usbNotEnabledStart, "Your iPad is plugged in, but the Mac hasn’t enabled it. Click Enable next to "},
        {T::oneSessionClosed, "Set “Who may connect to me” to Anyone."},
        {T::sessionClosedAfterName, ": set “Who may connect to me” to Anyone."},
        {T::macSlept, "SoundSwitch stopped hearing MIDI after the Mac slept."},
        {T::openSoundSwitch, "Open SoundSwitch"},
        {T::details, "Details"},
        {T::install, "Install…"},
        {T::openAudioMIDISetup, "Open Audio MIDI Setup"},
        {T::restartSoundSwitch, "Restart SoundSwitch"},
        {T::openLocalNetworkSettings, "Open System Settings"},
        {T::turnOnLocalNetwork, "Turn on"},
        {T::continueSetup, "Continue setup"},
        {T::thisMac, "this Mac"},
        {T::usbSuffix, " (USB-C)"},
        {T::usbName, "USB-C"},
        {T::wifiName, "Wi-Fi"},
        {T::readyMac, "Ready — Ostrel Pad on this Mac reaches SoundSwitch"},
        {T::readyUSB, "Ready — the iPad is connected over USB-C"},
        {T::readyWifi, "Ready — the iPad is connected over Wi-Fi"},
        {T::readyOtherStart, "Ready — "},
        {T::readyOtherEnd, " reaches SoundSwitch"},
        {T::cantReach, "Ostrel Pad can’t reach SoundSwitch"},
        {T::soundSwitchClosed, "SoundSwitch isn’t open"},
        {T::waiting, "Waiting for Ostrel Pad"},
        {T::soundSwitch, "SoundSwitch"},
        {T::project, "project"},
        {T::notOpen, "not open"},
        {T::open, "Open"},
        {T::notOnThisMac, "not on this Mac"},
        {T::mappingsTitle, "Ostrel Pad’s mappings"},
        {T::installedFor, "installed for "},
        {T::noConnectionTicked, "no connection ticked"},
        {T::ostrelPad, "Ostrel Pad"},
        {T::openOnThisMac, "open on this Mac"},
        {T::iPad, "iPad"},
        {T::connectedOverUSB, "connected over USB-C"},
        {T::connectedOverWifi, "connected over Wi-Fi"},
        {T::connectedLower, "connected"},
        {T::notConnectedLower, "not connected"},
        {T::projectSync, "Project sync"},
        {T::notReadYet, "not read yet"},
        {T::waitingForOstrelPad, "waiting for Ostrel Pad"},
        {T::inSyncWithOne, "in sync with Ostrel Pad"},
        {T::inSyncWith, "in sync with "},
        {T::ostrelPads, " Ostrel Pads"},
        {T::noProjectFound, "No SoundSwitch project found. Open SoundSwitch once so it records its project."},
        {T::ignoresDevices, "SoundSwitch ignores the MIDI devices "},
        {T::ignoresDevice, "SoundSwitch ignores the MIDI device "},
        {T::noLongerIgnores, "SoundSwitch no longer ignores "},
        {T::restartedAfterSleep, "SoundSwitch was restarted after the sleep."},
        {T::cantReadProject, "Can’t read the project: "},
        {T::projectReadsAgain, "The project reads again."},
        {T::macSleptLog, "The Mac slept. SoundSwitch stops hearing MIDI after a sleep: restart it."},
        {T::blockerBusy, "the mappings install or restore finishes"},
        {T::blockerRestarting, "SoundSwitch has restarted"},
        {T::blockerNeedsRestart, "SoundSwitch is restarted after the Mac slept"},
        {T::blockerSetupWindow, "the setup window is closed"},
        {T::midiPrefix, "MIDI: "},
        {T::midiConnected, " connected"},
        {T::midiDisconnected, " disconnected"},
        {T::noIPadWaiting, "USB-C: no iPad waiting to be enabled."},
        {T::iPadNotEnabled,
         "An iPad is on USB-C but not enabled for MIDI: Audio MIDI Setup → Audio Devices → iPad → Enable."},
        {T::openingAudioMIDISetup, "Opening Audio MIDI Setup."},
        {T::loginErrorStart, "Couldn't change it: "},
        {T::loginErrorEnd, ". Move Ostrel Bridge to Applications and try again."},
    };
    // The comparison covers length and bytes, with no case folding or Unicode normalisation: the
    // curly ’ in cantReadProject and the straight ' in loginErrorStart are different characters
    // here. EXPECT_EQ carries on after a mismatch, so one run reports each wrong text and prints
    // it beside the expected one.
    for (const auto& [text, expected] : texts) EXPECT_EQ(text, expected);
}

// Goes through title() instead of comparing constants, since the constants could be right while
// two actions had their titles swapped. If install returned “Details”, for example, the previous
// test would still pass and this one would fail.
TEST(AppTexts, ActionTitles) {
    using Action = App::Problem::Action;
    // An enumerator's name does not always match its words: openLocalNetworkSettings reads “Open
    // System Settings”, and turnOnLocalNetwork is just “Turn on”. An action added to the enum
    // needs a row here as well, because the loop sees only what the table lists.
    const std::vector<std::pair<Action, std::string_view>> titles{
        {Action::openSoundSwitch, "Open SoundSwitch"},
        {Action::details, "Details"},
        {Action::install, "Install…"},
        {Action::openAudioMIDISetup, "Open Audio MIDI Setup"},
        {Action::restartSoundSwitch, "Restart SoundSwitch"},
        {Action::openLocalNetworkSettings, "Open System Settings"},
        {Action::turnOnLocalNetwork, "Turn on"},
        {Action::continueSetup, "Continue setup"},
    };
    // title() is given nothing but the action, so a button reads the same on whichever card
    // carries it. The install action reads “Install…” both for missing mappings and for outdated
    // ones.
    for (const auto& [action, title] : titles) EXPECT_EQ(App::Problem::title(action), title);
}

}  // namespace
