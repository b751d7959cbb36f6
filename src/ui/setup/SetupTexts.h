#pragma once

#include <string_view>

// Every fixed text of the setup assistant, character for character.
namespace SetupTexts {

// The window and its header.
inline constexpr std::string_view windowTitle = "Set up Ostrel Bridge";
inline constexpr std::string_view windowIdentifier = "setup";
inline constexpr std::string_view stepWord = "Step ";
inline constexpr std::string_view ofWord = " of ";
inline constexpr std::string_view nameSeparator = " · ";
inline constexpr std::string_view welcomeName = "Welcome";
inline constexpr std::string_view soundSwitchName = "SoundSwitch";
inline constexpr std::string_view localNetworkName = "Local network";
inline constexpr std::string_view routesName = "Connections";
inline constexpr std::string_view installName = "Install";
inline constexpr std::string_view connectName = "Connect Ostrel Pad";
inline constexpr std::string_view doneName = "Done";

// Buttons shared by the pages.
inline constexpr std::string_view back = "Back";
inline constexpr std::string_view continueTitle = "Continue";
inline constexpr std::string_view continueAnyway = "Continue anyway";

// Building blocks.
inline constexpr std::string_view deviceChipTooltip = "Its device name in SoundSwitch";
// What assistive technologies say for a state icon (the pages show only the icon).
inline constexpr std::string_view stateDone = "Done";
inline constexpr std::string_view stateWaiting = "Waiting";
inline constexpr std::string_view stateAttention = "Needs attention";
inline constexpr std::string_view stateTodo = "Not done yet";

// Welcome.
inline constexpr std::string_view welcomeTitle = "Welcome to Ostrel Bridge";
inline constexpr std::string_view welcomeSubtitle =
    "Ostrel Bridge connects Ostrel Pad on your iPad to SoundSwitch on this Mac. It runs in the menu bar and:";
inline constexpr std::string_view mappingsFeatureTitle = "Installs Ostrel Pad’s mappings in SoundSwitch";
inline constexpr std::string_view mappingsFeatureDetail =
    "Mappings tell SoundSwitch what each pad, effect and fader in Ostrel Pad does. Nothing to map by hand.";
inline constexpr std::string_view syncFeatureTitle = "Syncs your SoundSwitch project to the iPad";
inline constexpr std::string_view syncFeatureDetail = "Your autoloops and looks, named and colored as in SoundSwitch.";
inline constexpr std::string_view healthFeatureTitle = "Keeps the connection healthy";
inline constexpr std::string_view healthFeatureDetail =
    "It keeps the Mac awake while Ostrel Pad is connected, and tells you when something needs a click.";
inline constexpr std::string_view getStarted = "Get started";

// SoundSwitch.
inline constexpr std::string_view soundSwitchTitle = "Your SoundSwitch project";
inline constexpr std::string_view soundSwitchSubtitle =
    "Ostrel Bridge follows the project open in SoundSwitch: it installs Ostrel Pad’s mappings in it and keeps the "
    "iPad in sync with it.";
inline constexpr std::string_view openOnceTitle = "Open SoundSwitch once, then come back";
inline constexpr std::string_view openOnceDetail =
    "It records its project when it opens. This step checks again by itself.";
inline constexpr std::string_view openSoundSwitch = "Open SoundSwitch";
inline constexpr std::string_view notInstalledTitle = "SoundSwitch isn’t on this Mac";
inline constexpr std::string_view notInstalledDetail =
    "Install SoundSwitch and open it once. This step checks again by itself.";
inline constexpr std::string_view projectTitleStart = "Project “";
inline constexpr std::string_view projectTitleEnd = "”";
inline constexpr std::string_view uncheckableTitle = "Ostrel Pad’s mappings can’t be checked in this project";
inline constexpr std::string_view uncheckableDetailStart = "SoundSwitch may have updated; installing is paused. ";

// Local network.
inline constexpr std::string_view localNetworkTitle = "Let Ostrel Pad find this Mac";
inline constexpr std::string_view localNetworkSubtitle =
    "Ostrel Bridge announces itself on your local network so Ostrel Pad on your iPad can find this Mac. That’s how "
    "your project syncs to the iPad.";
inline constexpr std::string_view staysTitle = "It stays on your network";
inline constexpr std::string_view staysDetail = "Nothing is sent to the internet.";
inline constexpr std::string_view asksTitle = "macOS asks next";
inline constexpr std::string_view asksDetail =
    "Click Allow when it asks whether Ostrel Bridge may find devices on your local network.";
inline constexpr std::string_view waitingTitle = "Waiting for macOS…";
inline constexpr std::string_view waitingDetail = "Click Allow when it asks about your local network.";
inline constexpr std::string_view onNetworkTitle = "Ostrel Pad can find this Mac";
inline constexpr std::string_view onNetworkAsStart = "On the local network as “";
inline constexpr std::string_view onNetworkAsEnd = "”";
inline constexpr std::string_view onNetwork = "On the local network";
inline constexpr std::string_view deniedTitle = "macOS doesn’t let Ostrel Bridge use the local network";
inline constexpr std::string_view deniedDetail =
    "Ostrel Pad can’t find this Mac, so your project won’t sync to the iPad. USB-C still works. To fix it, turn on "
    "Ostrel Bridge in System Settings → Privacy & Security → Local Network.";
inline constexpr std::string_view openSystemSettings = "Open System Settings";
inline constexpr std::string_view notOnNetworkTitle = "Ostrel Bridge isn’t on the network yet";
inline constexpr std::string_view retriesStart = "It tries again by itself. ";

// Done.
inline constexpr std::string_view doneTitle = "Ostrel Bridge is ready";
inline constexpr std::string_view doneSubtitle =
    "From now on it runs in the menu bar, at the top right of your screen.";
inline constexpr std::string_view iconCardText =
    "Click it to see whether Ostrel Pad reaches SoundSwitch. It turns into a warning when something needs a click, "
    "with the one button that fixes it.";
inline constexpr std::string_view openAtLogin = "Open Ostrel Bridge at login";
inline constexpr std::string_view openAtLoginNote =
    "macOS shows a notification when Ostrel Bridge is added to your login items. You can change this any time in "
    "Settings → General.";
inline constexpr std::string_view done = "Done";

}  // namespace SetupTexts
