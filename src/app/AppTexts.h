/*
 * Holds the app layer's wording as compile-time views of string literals, which need no allocation
 * and stay valid for the whole run. A sentence with a variable part is split into pieces, and the
 * pieces carry the spaces and punctuation around the gap, so trimming one joins words together.
 * The typographic characters take several bytes each in UTF-8, so size() is not a count of
 * characters. ModelTypes.cpp picks the route, action and status texts by enum value and copies a
 * view into a std::string before joining with +.
 */
#pragma once

#include <string_view>

// Every fixed text of the app layer in one table, character for character:
// typographic apostrophes and quotes where the user reads them, the plain
// apostrophe only in the login-item sentence.
namespace AppTexts {

// Route rows.
inline constexpr std::string_view macTitle = "Ostrel Pad on this Mac";
// RouteRow::title() picks one of these titles by kind; a row of kind other shows its device name
// instead and so has no constant here.
inline constexpr std::string_view usbTitle = "iPad over USB-C";
inline constexpr std::string_view wifiTitle = "iPad over Wi-Fi";
// The trailing space matters: connectionText() appends the peer names directly, so peers A and B
// give "Connected: A, B".
inline constexpr std::string_view connectedTo = "Connected: ";
// Shown for an online Mac row that has no peer names; other kinds of row fall back to the shorter
// text below.
inline constexpr std::string_view macOnline = "Ostrel Pad is open on this Mac";
inline constexpr std::string_view connected = "Connected";
// An offline row has three wordings: this one for Wi-Fi, the next for the Mac, and the plain "Not
// connected" for USB and other devices.
inline constexpr std::string_view sessionNotFound = "Session not found";
inline constexpr std::string_view macOffline = "Ostrel Pad isn’t open on this Mac";
inline constexpr std::string_view notConnected = "Not connected";
// This text and the next two depend on the live state alone, so they must read well for a row of
// whatever kind.
inline constexpr std::string_view pluggedNotEnabled = "Plugged in, not enabled";
inline constexpr std::string_view sessionEmpty = "Session on, nobody connected";
inline constexpr std::string_view closedToOstrelPad = "Ostrel Pad can’t join: “Who may connect to me” isn’t Anyone";
// liveText() appends this to a finished connection text, hence the leading space and dot:
// "Connected · ignored by SoundSwitch".
inline constexpr std::string_view ignoredSuffix = " · ignored by SoundSwitch";

// Problem cards.
inline constexpr std::string_view noProjectInstalled = "Open SoundSwitch once so Ostrel Bridge can find your project.";
inline constexpr std::string_view noProjectNotInstalled =
    "SoundSwitch isn’t on this Mac. Install it and open it once so Ostrel Bridge can find your project.";
// Adjacent literals join with nothing between them, so the space before the closing quote is what
// keeps "may have" and "updated" apart. The same holds for the other texts split over lines.
inline constexpr std::string_view unreadablePlan =
    "Ostrel Pad’s mappings can’t be checked in this project, so installs are paused. SoundSwitch may have "
    "updated; Details says why.";
inline constexpr std::string_view unreadableProject =
    "This project can’t be read right now, so it doesn’t sync to the iPad; SoundSwitch may have updated.";
// The local network has three wordings: a question from macOS still to come, a refusal, and a
// plain failure that names no cause.
inline constexpr std::string_view localNetworkNotStarted =
    "Ostrel Pad can’t find this Mac yet: Ostrel Bridge needs the local network, and macOS asks you first.";
inline constexpr std::string_view localNetworkDenied =
    "Ostrel Pad can’t find this Mac: macOS doesn’t let Ostrel Bridge use the local network.";
inline constexpr std::string_view localNetworkError = "Ostrel Pad can’t find this Mac.";
// These three pieces leave two gaps for a name. The second gap lies between curly quotes that the
// middle piece opens and the end piece closes, so the two must change together.
inline constexpr std::string_view ignoredStart = "SoundSwitch ignores ";
inline constexpr std::string_view ignoredMiddle = ". In SoundSwitch’s MIDI Devices, right-click “";
inline constexpr std::string_view ignoredEnd = "” and stop ignoring it.";
// With "Wi-Fi" in the gap this reads "SoundSwitch doesn’t have Ostrel Pad’s mappings for Wi-Fi
// yet."
inline constexpr std::string_view missingStart = "SoundSwitch doesn’t have Ostrel Pad’s mappings for ";
inline constexpr std::string_view missingEnd = " yet.";
// Starts with a space because it is worded to follow another sentence.
inline constexpr std::string_view cableSentence = " Ostrel Pad uses the cable while it’s enabled.";
inline constexpr std::string_view outdatedStart = "Ostrel Pad’s mappings for ";
inline constexpr std::string_view outdatedEnd = " need an update.";
// Says the same as the pair above without a gap, for when no name is given.
inline constexpr std::string_view fileOutdated = "Ostrel Pad’s mappings in SoundSwitch need an update.";
// Ends open, after a space, and has no end piece beside it: the text put after it has to finish
// the sentence.
inline constexpr std::string_view usbNotEnabledStart =
    "Your iPad is plugged in, but the Mac hasn’t enabled it. Click Enable next to ";
// Two forms of one instruction: this one stands alone with a capital, the next follows a name
// directly, colon first, as in "Studio: set …".
inline constexpr std::string_view oneSessionClosed = "Set “Who may connect to me” to Anyone.";
inline constexpr std::string_view sessionClosedAfterName = ": set “Who may connect to me” to Anyone.";
inline constexpr std::string_view macSlept = "SoundSwitch stopped hearing MIDI after the Mac slept.";

// Action titles.
inline constexpr std::string_view openSoundSwitch = "Open SoundSwitch";
inline constexpr std::string_view details = "Details";
inline constexpr std::string_view install = "Install…";
inline constexpr std::string_view openAudioMIDISetup = "Open Audio MIDI Setup";
inline constexpr std::string_view restartSoundSwitch = "Restart SoundSwitch";
inline constexpr std::string_view openLocalNetworkSettings = "Open System Settings";
inline constexpr std::string_view turnOnLocalNetwork = "Turn on";
inline constexpr std::string_view continueSetup = "Continue setup";

// Route names in sentences.
inline constexpr std::string_view thisMac = "this Mac";
// Carries its own space and brackets to follow a name, as in "iPad (USB-C)", while the next
// constant stands alone.
inline constexpr std::string_view usbSuffix = " (USB-C)";
inline constexpr std::string_view usbName = "USB-C";
inline constexpr std::string_view wifiName = "Wi-Fi";

// Status sentences.
inline constexpr std::string_view readyMac = "Ready — Ostrel Pad on this Mac reaches SoundSwitch";
inline constexpr std::string_view readyUSB = "Ready — the iPad is connected over USB-C";
inline constexpr std::string_view readyWifi = "Ready — the iPad is connected over Wi-Fi";
inline constexpr std::string_view readyOtherStart = "Ready — ";
inline constexpr std::string_view readyOtherEnd = " reaches SoundSwitch";
// The remaining statuses name no route, so they are complete sentences without gaps.
inline constexpr std::string_view cantReach = "Ostrel Pad can’t reach SoundSwitch";
inline constexpr std::string_view soundSwitchClosed = "SoundSwitch isn’t open";
inline constexpr std::string_view waiting = "Waiting for Ostrel Pad";

// Checklist.
inline constexpr std::string_view soundSwitch = "SoundSwitch";
inline constexpr std::string_view project = "project";
// Several checklist texts repeat a route or status text in lower case, such as "connected" beside
// "Connected". They are separate constants, so a change of wording has to be made in both.
inline constexpr std::string_view notOpen = "not open";
inline constexpr std::string_view open = "Open";
inline constexpr std::string_view notOnThisMac = "not on this Mac";
inline constexpr std::string_view mappingsTitle = "Ostrel Pad’s mappings";
// Ends with a space for the names that follow; the log has its own capitalised form,
// installedForLog.
inline constexpr std::string_view installedFor = "installed for ";
inline constexpr std::string_view noConnectionTicked = "no connection ticked";
inline constexpr std::string_view ostrelPad = "Ostrel Pad";
inline constexpr std::string_view openOnThisMac = "open on this Mac";
inline constexpr std::string_view iPad = "iPad";
inline constexpr std::string_view connectedOverUSB = "connected over USB-C";
inline constexpr std::string_view connectedOverWifi = "connected over Wi-Fi";
inline constexpr std::string_view connectedLower = "connected";
inline constexpr std::string_view notConnectedLower = "not connected";
inline constexpr std::string_view projectSync = "Project sync";
inline constexpr std::string_view notReadYet = "not read yet";
inline constexpr std::string_view waitingForOstrelPad = "waiting for Ostrel Pad";
// The singular is complete, while the plural needs a count between the next two pieces: 2 gives
// "in sync with 2 Ostrel Pads".
inline constexpr std::string_view inSyncWithOne = "in sync with Ostrel Pad";
inline constexpr std::string_view inSyncWith = "in sync with ";
inline constexpr std::string_view ostrelPads = " Ostrel Pads";

// Periodic check, wake and log.
inline constexpr std::string_view noProjectFound =
    "No SoundSwitch project found. Open SoundSwitch once so it records its project.";
// The plural and the singular are separate because the noun comes before the names; both end with
// a space for them.
inline constexpr std::string_view ignoresDevices = "SoundSwitch ignores the MIDI devices ";
inline constexpr std::string_view ignoresDevice = "SoundSwitch ignores the MIDI device ";
inline constexpr std::string_view noLongerIgnores = "SoundSwitch no longer ignores ";
inline constexpr std::string_view restartedAfterSleep = "SoundSwitch was restarted after the sleep.";
inline constexpr std::string_view cantReadProject = "Can’t read the project: ";
inline constexpr std::string_view projectReadsAgain = "The project reads again.";
// Unlike macSlept on the problem card, this line also says what to do.
inline constexpr std::string_view macSleptLog =
    "The Mac slept. SoundSwitch stops hearing MIDI after a sleep: restart it.";
// The gap takes the place where the unreadable preferences are kept; the end piece brings the
// comma.
inline constexpr std::string_view damagedPreferencesStart = "The preferences couldn’t be read: they are kept as ";
inline constexpr std::string_view damagedPreferencesEnd = ", and the defaults are used.";

// What an update's restart waits for.
inline constexpr std::string_view blockerBusy = "the mappings install or restore finishes";
inline constexpr std::string_view blockerRestarting = "SoundSwitch has restarted";
inline constexpr std::string_view blockerNeedsRestart = "SoundSwitch is restarted after the Mac slept";
inline constexpr std::string_view blockerSetupWindow = "the setup window is closed";

// MIDI and USB lines.
inline constexpr std::string_view midiPrefix = "MIDI: ";
inline constexpr std::string_view midiConnected = " connected";
inline constexpr std::string_view midiDisconnected = " disconnected";
inline constexpr std::string_view noIPadWaiting = "USB-C: no iPad waiting to be enabled.";
inline constexpr std::string_view iPadNotEnabled =
    "An iPad is on USB-C but not enabled for MIDI: Audio MIDI Setup → Audio Devices → iPad → Enable.";
inline constexpr std::string_view openingAudioMIDISetup = "Opening Audio MIDI Setup.";
inline constexpr std::string_view couldntOpenAudioMIDISetup = "Couldn’t open Audio MIDI Setup.";

// Login item.
inline constexpr std::string_view loginErrorStart = "Couldn't change it: ";
inline constexpr std::string_view loginErrorEnd = ". Move Ostrel Bridge to Applications and try again.";

// Opening, restarting and writing with SoundSwitch closed.
inline constexpr std::string_view soundSwitchNotInstalled = "SoundSwitch isn’t installed on this Mac.";
inline constexpr std::string_view couldntOpen = "Couldn’t open SoundSwitch: ";
inline constexpr std::string_view alreadyOpen = "SoundSwitch is already open: nothing to open.";
inline constexpr std::string_view couldntOpenLocalNetworkSettings = "Couldn’t open the local network privacy settings.";
// The folder's path comes last with no full stop after it, so the path isn't mistaken for one that
// ends in a dot.
inline constexpr std::string_view couldntShowBackups = "Couldn’t show the backups folder in a file manager. It is at ";
inline constexpr std::string_view restarting = "Restarting SoundSwitch…";
inline constexpr std::string_view didntQuit =
    "SoundSwitch didn’t quit (it may be asking something). Quit it and open it again by hand.";
// Several outcomes have a long text that explains what to do and a shorter Log text. Both state
// whether files were written, so they must stay in agreement.
inline constexpr std::string_view openedBeforeWriting =
    "SoundSwitch just opened. Writing its files closes it and opens it again: nothing was written, so try "
    "again to go ahead.";
inline constexpr std::string_view openedBeforeWritingLog = "SoundSwitch opened before writing: nothing written.";
inline constexpr std::string_view closingProgress = "Closing SoundSwitch…";
inline constexpr std::string_view closingLog = "Closing SoundSwitch to write its files…";
// The 30 s is plain text tied to no constant here, so it must be kept equal to the real wait by
// hand.
inline constexpr std::string_view didntClose =
    "SoundSwitch didn’t close within 30 s (it may be asking something). Nothing was written. If it closes "
    "later, open it again and try again.";
inline constexpr std::string_view didntCloseLog = "SoundSwitch didn’t close: nothing written.";
inline constexpr std::string_view openingProgress = "Opening SoundSwitch…";
inline constexpr std::string_view didntOpenAgain = "SoundSwitch didn’t open again: open it by hand.";
// Installing and restoring have separate texts for a switched project, as one says nothing was
// written and the other nothing was restored.
inline constexpr std::string_view installSwitchedProject =
    "SoundSwitch switched project meanwhile. Nothing was written: check the project and install again.";
inline constexpr std::string_view installStoppedLog = "Install stopped: the project changed.";
inline constexpr std::string_view alreadyInstalled = "Already installed.";
inline constexpr std::string_view installingProgress = "Installing…";
inline constexpr std::string_view installFailedLog = "Install failed: ";
// Has no trailing space, so it can take the end piece at once, "Installed. A backup was saved
// first.", or the names first, "Installed for Wi-Fi. A backup was saved first."
inline constexpr std::string_view installed = "Installed";
inline constexpr std::string_view installedForNames = " for ";
inline constexpr std::string_view installedEnd = ". A backup was saved first.";
inline constexpr std::string_view installedForLog = "Installed for ";
// Starts with the full stop that closes the list of names before it: "Installed for Wi-Fi. Backup:
// …".
inline constexpr std::string_view backupLog = ". Backup: ";
inline constexpr std::string_view restoreSwitchedProject =
    "SoundSwitch switched project meanwhile. Nothing was restored.";
inline constexpr std::string_view restoreStoppedLog = "Restore stopped: the project changed.";
inline constexpr std::string_view restoringProgress = "Restoring…";
inline constexpr std::string_view restoreFailedLog = "Restore failed: ";
inline constexpr std::string_view restoredStart = "Restored the backup from ";
inline constexpr std::string_view restoredEnd = ". What it replaced was backed up too.";
// The log form puts what was restored after this and the saved earlier state after the next piece,
// where the text above it mentions that state without naming it.
inline constexpr std::string_view restoredLog = "Restored ";
inline constexpr std::string_view previousStateLog = ". Previous state: ";

}  // namespace AppTexts
