/*
 * Holds the wording of the setup pages as compile-time constants, grouped page by page, with no
 * logic and no state. Some constants are whole sentences; others are pieces to be joined with a
 * name, a number or a reason known only at run time. A piece carries its own spaces, quotes and
 * punctuation at the edge where it joins, so the code that joins pieces must add none and an edit
 * here must keep them. Each view points at a string literal, which lives as long as the program,
 * so it can be kept or copied freely. Its size counts bytes, not characters, and the texts hold
 * characters outside ASCII.
 */
#pragma once

#include <string_view>

// Every fixed text of the setup assistant, character for character.
namespace SetupTexts {

// The window and its header.
inline constexpr std::string_view windowTitle = "Set up Ostrel Bridge";
// A key, not wording for the reader: rewording the title above leaves it alone, and whatever
// matches on this value has to change along with it.
inline constexpr std::string_view windowIdentifier = "setup";
// The header is built from pieces: with 3, 7 and the name of the local network step, these read
// "Step 3 of 7 · Local network". The space after "Step" is part of the piece; without it the
// number would stick to the word.
inline constexpr std::string_view stepWord = "Step ";
inline constexpr std::string_view ofWord = " of ";
// Three characters but four bytes in UTF-8, since the middle dot takes two; don't use its size to
// measure or cut text.
inline constexpr std::string_view nameSeparator = " · ";
// Short step names, kept apart from the page titles further down so that a title can be a full
// sentence while the name still fits behind a step number.
inline constexpr std::string_view welcomeName = "Welcome";
inline constexpr std::string_view soundSwitchName = "SoundSwitch";
inline constexpr std::string_view localNetworkName = "Local network";
inline constexpr std::string_view routesName = "Connections";
inline constexpr std::string_view installName = "Install";
inline constexpr std::string_view connectName = "Connect Ostrel Pad";
inline constexpr std::string_view doneName = "Done";

// Buttons shared by the pages.
inline constexpr std::string_view back = "Back";
// Not named after its text like its neighbours, because "continue" is a reserved word in C++.
inline constexpr std::string_view continueTitle = "Continue";
inline constexpr std::string_view continueAnyway = "Continue anyway";

// Building blocks.
inline constexpr std::string_view deviceChipTooltip = "Its device name in SoundSwitch";
// What assistive technologies say for a state icon (the pages show only the icon).
inline constexpr std::string_view stateDone = "Done";
// The state words have to stay distinct from one another: for someone who can't see the icon, the
// word is all that tells waiting from needing attention or not being done yet.
inline constexpr std::string_view stateWaiting = "Waiting";
inline constexpr std::string_view stateAttention = "Needs attention";
inline constexpr std::string_view stateTodo = "Not done yet";

// Welcome.
inline constexpr std::string_view welcomeTitle = "Welcome to Ostrel Bridge";
// Ends in a colon, so the feature titles below finish this sentence. Each of them starts with a
// verb that fits "It": "Installs", "Syncs", "Keeps". A new feature title needs the same form.
inline constexpr std::string_view welcomeSubtitle =
    "Ostrel Bridge connects Ostrel Pad on your iPad to SoundSwitch on this Mac. It runs in the menu bar and:";
// The apostrophes and quotation marks in these texts are the curly ones, so a search or a test
// that types the straight ASCII character finds nothing.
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
// The compiler joins adjacent literals with nothing between them. The space at the end of a source
// line is therefore the one that separates the words: here it keeps "the" and "iPad" apart. Keep
// it when rewrapping a text.
inline constexpr std::string_view soundSwitchSubtitle =
    "Ostrel Bridge follows the project open in SoundSwitch: it installs Ostrel Pad’s mappings in it and keeps the "
    "iPad in sync with it.";
inline constexpr std::string_view openOnceTitle = "Open SoundSwitch once, then come back";
// Promises that no click is needed to check again, so the page has to follow changes by itself;
// the steps' refresh(), called on every change the model publishes, is the place for that.
inline constexpr std::string_view openOnceDetail =
    "It records its project when it opens. This step checks again by itself.";
inline constexpr std::string_view openSoundSwitch = "Open SoundSwitch";
// The case before this one assumes SoundSwitch is there but has no project recorded; this one asks
// for an install first. Both end in the same promise to check again.
inline constexpr std::string_view notInstalledTitle = "SoundSwitch isn’t on this Mac";
inline constexpr std::string_view notInstalledDetail =
    "Install SoundSwitch and open it once. This step checks again by itself.";
// The project's name goes between the two pieces, which already hold the quotation marks: a
// project called Club gives "Project “Club”".
inline constexpr std::string_view projectTitleStart = "Project “";
inline constexpr std::string_view projectTitleEnd = "”";
inline constexpr std::string_view uncheckableTitle = "Ostrel Pad’s mappings can’t be checked in this project";
// Ends in a full stop and a space because a further sentence follows; that sentence has to stand
// on its own and start with a capital.
inline constexpr std::string_view uncheckableDetailStart = "SoundSwitch may have updated; installing is paused. ";

// Local network.
inline constexpr std::string_view localNetworkTitle = "Let Ostrel Pad find this Mac";
inline constexpr std::string_view localNetworkSubtitle =
    "Ostrel Bridge announces itself on your local network so Ostrel Pad on your iPad can find this Mac. That’s how "
    "your project syncs to the iPad.";
inline constexpr std::string_view staysTitle = "It stays on your network";
inline constexpr std::string_view staysDetail = "Nothing is sent to the internet.";
// Announces the question before it comes, while the waiting texts below speak of it as under way.
// They aren't interchangeable, although both ask for the same click on Allow.
inline constexpr std::string_view asksTitle = "macOS asks next";
inline constexpr std::string_view asksDetail =
    "Click Allow when it asks whether Ostrel Bridge may find devices on your local network.";
inline constexpr std::string_view waitingTitle = "Waiting for macOS…";
inline constexpr std::string_view waitingDetail = "Click Allow when it asks about your local network.";
inline constexpr std::string_view onNetworkTitle = "Ostrel Pad can find this Mac";
// With a name such as Studio, the pair gives "On the local network as “Studio”". The text without
// a name is a constant of its own, so that no empty pair of quotes is shown.
inline constexpr std::string_view onNetworkAsStart = "On the local network as “";
inline constexpr std::string_view onNetworkAsEnd = "”";
inline constexpr std::string_view onNetwork = "On the local network";
inline constexpr std::string_view deniedTitle = "macOS doesn’t let Ostrel Bridge use the local network";
// The path repeats the labels of macOS word for word so that the reader can follow it. The hint on
// the connect page names the same place and has to change with it.
inline constexpr std::string_view deniedDetail =
    "Ostrel Pad can’t find this Mac, so your project won’t sync to the iPad. USB-C still works. To fix it, turn on "
    "Ostrel Bridge in System Settings → Privacy & Security → Local Network.";
inline constexpr std::string_view openSystemSettings = "Open System Settings";
inline constexpr std::string_view notOnNetworkTitle = "Ostrel Bridge isn’t on the network yet";
// The trailing space leaves room for the sentence that says what went wrong.
inline constexpr std::string_view retriesStart = "It tries again by itself. ";

// Connections.
inline constexpr std::string_view routesTitle = "How will Ostrel Pad reach this Mac?";
// Explains why there is a choice at all: mappings belong to a device, and one iPad counts as two
// devices. The word "ticked" comes back in later texts on the connect page, so reword them
// together.
inline constexpr std::string_view routesSubtitle =
    "SoundSwitch sees the iPad as a different device over USB-C and over Wi-Fi, so Ostrel Pad’s mappings are "
    "installed for each connection ticked here. One you don’t use does no harm.";
inline constexpr std::string_view connected = "Connected";
// For two peers, A and B, this reads "Connected: A, B": the separator goes between names, not
// after the last. The text without a colon is for showing the state with no names.
inline constexpr std::string_view connectedPeers = "Connected: ";
inline constexpr std::string_view peerSeparator = ", ";
inline constexpr std::string_view notPluggedIn = "Not plugged in";
// Kept apart from "Not plugged in" because the remedy differs: here the cable is already in place
// and the click on Enable is what remains.
inline constexpr std::string_view pluggedNotEnabled = "Plugged in, not enabled";
inline constexpr std::string_view notConnected = "Not connected";
inline constexpr std::string_view sessionNotFound = "Session not found";
inline constexpr std::string_view acceptsOstrelPad = "Accepts Ostrel Pad";
inline constexpr std::string_view sessionOn = "Session on";
inline constexpr std::string_view refusesOstrelPad = "Doesn’t accept Ostrel Pad";
inline constexpr std::string_view openOnThisMac = "Open on this Mac";
inline constexpr std::string_view notOpenOnThisMac = "Not open on this Mac";
inline constexpr std::string_view showMeHow = "Show me how";
inline constexpr std::string_view helpMeEnable = "Help me enable it";
inline constexpr std::string_view helpMeFix = "Help me fix it";
inline constexpr std::string_view wifiRouteTitle = "iPad over Wi-Fi";
inline constexpr std::string_view noSessionYet = "No session on this Mac yet";

// Connection help sheets.
inline constexpr std::string_view openAudioMIDISetup = "Open Audio MIDI Setup";
inline constexpr std::string_view usbHelperTitle = "Connect the iPad over USB-C";
inline constexpr std::string_view usbHelperSubtitle =
    "The steadiest connection for a show. macOS needs one click before it lets the iPad’s MIDI through.";
inline constexpr std::string_view plugInTitle = "Plug the iPad into this Mac and unlock it";
inline constexpr std::string_view found = "Found: ";
inline constexpr std::string_view cableAdvice = "Use a USB-C cable that carries data, not only power.";
inline constexpr std::string_view clickEnableTitle = "Click Enable next to the iPad";
// Menu names, shortcuts and button labels have to match Audio MIDI Setup exactly, since the reader
// looks for these very words there.
inline constexpr std::string_view clickEnableDetail =
    "In Audio MIDI Setup → Audio Devices (⌘1), select the iPad and click Enable.";
inline constexpr std::string_view usbNote =
    "macOS turns this off whenever the cable is unplugged, so click Enable each time you plug the iPad in.";
// Starts with a space because it is added behind the note above, which ends in a full stop. Being
// separate, it can be left out where the promise to open Audio MIDI Setup doesn't hold.
inline constexpr std::string_view usbNoteAutoOpen = " Ostrel Bridge opens Audio MIDI Setup for you when it’s needed.";
inline constexpr std::string_view wifiHelperTitle = "Connect the iPad over Wi-Fi";
inline constexpr std::string_view wifiHelperSubtitle =
    "The iPad and this Mac must be on the same network. Then, in Ostrel Pad, tap the connection at the top, and "
    "Connect next to this Mac under Macs on this network. After that it rejoins by itself.";
inline constexpr std::string_view createSessionTitle = "Create a session and turn it on";
inline constexpr std::string_view createSessionDetail =
    "In Audio MIDI Setup → Window → Show MIDI Studio (⌘2), click Network, add a session with + (choose RTP) and "
    "tick it.";
inline constexpr std::string_view anyoneTitle = "Set “Who may connect to me” to Anyone";
// For a session called Stage, five pieces give "Not yet for “Stage”: select it in the same window
// and choose Anyone." The colon belongs to the last piece, so nothing goes between it and the
// closing quote.
inline constexpr std::string_view notYetFor = "Not yet for ";
inline constexpr std::string_view openQuote = "“";
inline constexpr std::string_view closeQuote = "”";
inline constexpr std::string_view chooseAnyone = ": select it in the same window and choose Anyone.";
// A complete text for when no session is named; it doesn't join with the pieces above.
inline constexpr std::string_view sameWindow =
    "In the same window. Ostrel Pad can then join the session from the iPad.";
inline constexpr std::string_view wifiNote =
    "On a shared venue network, Anyone lets any device on it join the session: prefer USB-C or your own router there.";

// Install.
inline constexpr std::string_view installTitle = "Install Ostrel Pad’s mappings in SoundSwitch";
// Has no space at its end, because the piece after it brings one. With USB-C in the middle, the
// join reads "does. They’re installed for USB-C. A backup is saved first". Leaving out the middle
// also drops the space before "A backup", so the join must then supply one.
inline constexpr std::string_view installSubtitleStart =
    "Mappings tell SoundSwitch what each button in Ostrel Pad does.";
inline constexpr std::string_view installedFor = " They’re installed for ";
inline constexpr std::string_view installedForEnd = ". ";
inline constexpr std::string_view installSubtitleEnd =
    "A backup is saved first; you can restore it any time from Settings.";
inline constexpr std::string_view installingWarning =
    "Installing closes SoundSwitch and opens it again. It’s closed for a few seconds, so it stops controlling your "
    "fixtures until it reopens.";
// Says the same as the warning above but opens with the fact that SoundSwitch is running now. The
// consequences are worded alike in both, so change them together.
inline constexpr std::string_view openWarning =
    "SoundSwitch is open. Installing closes it and opens it again. It’s closed for a few seconds, so it stops "
    "controlling your fixtures until it reopens.";
// The three phases are in the order of the work: SoundSwitch is closed before the mappings are
// installed and reopened after.
inline constexpr std::string_view phaseClose = "Close SoundSwitch";
inline constexpr std::string_view phaseInstall = "Install";
inline constexpr std::string_view phaseReopen = "Reopen SoundSwitch";
inline constexpr std::string_view cantInstallTitle = "Ostrel Pad’s mappings can’t be installed in this project";
inline constexpr std::string_view installed = "Installed";
inline constexpr std::string_view outOfDate = "Out of date";
inline constexpr std::string_view notInstalled = "Not installed";
// Not the same as "Not installed": it says the state is unknown, not that the mappings are absent.
inline constexpr std::string_view cantCheck = "Can’t check";
// One mapping gets a whole sentence because the ending changes too, from "it" to "them". Three
// mappings give "Replaces or removes 3 mappings made by hand…". Zero has no wording of its own and
// would read oddly in the plural form.
inline constexpr std::string_view droppedOne =
    "Replaces or removes 1 mapping made by hand or by an older version. The backup keeps it.";
inline constexpr std::string_view droppedManyStart = "Replaces or removes ";
inline constexpr std::string_view droppedManyEnd =
    " mappings made by hand or by an older version. The backup keeps them.";
inline constexpr std::string_view installing = "Installing…";
inline constexpr std::string_view skip = "Skip";
inline constexpr std::string_view install = "Install";
// Names the closing on the button itself, so that the click agrees to it; the plain "Install"
// above says nothing about SoundSwitch being closed.
inline constexpr std::string_view closeAndInstall = "Close SoundSwitch and install";

// Connect.
inline constexpr std::string_view connectTitle = "Open Ostrel Pad on your iPad";
inline constexpr std::string_view connectSubtitle =
    "It finds this Mac by itself. Keep this window open to watch each step.";
inline constexpr std::string_view notFoundHint =
    "Not found? The iPad needs to be on this Mac’s network. If you clicked Don’t Allow when macOS asked about the "
    "local network, turn on Ostrel Bridge in Privacy & Security → Local Network. Over USB-C alone, Ostrel Pad works "
    "without project sync.";
inline constexpr std::string_view foundTitle = "Ostrel Pad found this Mac";
inline constexpr std::string_view nothingToSync = "Nothing to sync yet";
inline constexpr std::string_view inSync = "Project in sync";
// Takes either a name or a count behind it: with 2 and the next piece it reads "Project in sync
// with 2 Ostrel Pads". That next piece is plural, so it doesn't fit a count of 1.
inline constexpr std::string_view inSyncWith = "Project in sync with ";
inline constexpr std::string_view ostrelPads = " Ostrel Pads";
inline constexpr std::string_view cantFindTitle = "Ostrel Pad can’t find this Mac";
inline constexpr std::string_view cantFindDetail =
    "macOS doesn’t let Ostrel Bridge use the local network. USB-C still works, without project sync.";
inline constexpr std::string_view waitingForPad = "Waiting for Ostrel Pad…";
// The "yet" sets this apart from the refusal above: here macOS still has to ask, so turning it on
// is offered instead of a trip to the settings.
inline constexpr std::string_view cantFindYetTitle = "Ostrel Pad can’t find this Mac yet";
inline constexpr std::string_view cantFindYetDetail =
    "Ostrel Bridge needs the local network, and macOS asks you first.";
inline constexpr std::string_view turnOn = "Turn on";
inline constexpr std::string_view onThisMac = "on this Mac";
inline constexpr std::string_view overUSB = "over USB-C";
// Ends in a separator, so something must follow it; the USB-C text before it is complete as it
// stands.
inline constexpr std::string_view overWifi = "over Wi-Fi · ";
// Opens a quotation that the joining code has to close after the name, as in "as “Studio”".
inline constexpr std::string_view asStart = "as “";
inline constexpr std::string_view hearsIPad = "The Mac hears the iPad";
inline constexpr std::string_view hearsOstrelPad = "The Mac hears Ostrel Pad";
inline constexpr std::string_view hears = "The Mac hears ";
inline constexpr std::string_view notHeardTitle = "The Mac doesn’t hear the iPad yet";
// The device's name and the full stop below complete the sentence: "Click Enable next to iPad."
inline constexpr std::string_view notEnabledStart =
    "Your iPad is plugged in, but the Mac hasn’t enabled it. Click Enable next to ";
inline constexpr std::string_view fullStop = ".";
inline constexpr std::string_view waitingToHear = "Waiting for the Mac to hear the iPad…";
inline constexpr std::string_view waitingToHearDetail =
    "Plug the iPad into this Mac, or connect Ostrel Pad to this Mac’s Wi-Fi session.";
// Starts with a comma because it continues a sentence that says what the Mac hears, as in "The Mac
// hears iPad, but…". The sentence before it must not end in a full stop yet.
inline constexpr std::string_view uncheckedMappings =
    ", but Ostrel Pad’s mappings couldn’t be checked in this project.";
// The ignored device's name follows, then one of two endings. The first is for a device that also
// lacks the mappings and puts the steps in order, stop ignoring and then install; the second asks
// only to stop ignoring it.
inline constexpr std::string_view ignoresStart = ", but SoundSwitch ignores “";
inline constexpr std::string_view ignoredMissingEnd =
    "” and doesn’t have Ostrel Pad’s mappings for it yet. In SoundSwitch’s MIDI Devices, right-click it and stop "
    "ignoring it, then install.";
inline constexpr std::string_view ignoredEnd = "”. In SoundSwitch’s MIDI Devices, right-click it and stop ignoring it.";
// Opens with the full stop that ends the sentence before it, unlike its neighbours that go on with
// a comma: "The Mac hears iPad. It isn’t ticked, …".
inline constexpr std::string_view notTicked = ". It isn’t ticked, so Ostrel Bridge doesn’t check its mappings.";
inline constexpr std::string_view noMappingsYet = ", but SoundSwitch doesn’t have Ostrel Pad’s mappings for it yet.";
inline constexpr std::string_view installEllipsis = "Install…";
// Names both actions because an unticked connection has to be ticked before its mappings are
// installed; the label above is for one already ticked.
inline constexpr std::string_view tickAndInstall = "Tick and install…";
inline constexpr std::string_view stoppedHearingTitle = "SoundSwitch stopped hearing MIDI";
inline constexpr std::string_view stoppedHearingDetail =
    "The Mac slept while it was open. Restart it to hear Ostrel Pad again.";
inline constexpr std::string_view restarting = "Restarting…";
inline constexpr std::string_view restartSoundSwitch = "Restart SoundSwitch";
inline constexpr std::string_view soundSwitchOpenTitle = "SoundSwitch is open";
inline constexpr std::string_view waitingForSoundSwitch = "Waiting for SoundSwitch to open…";
// Close to the detail on the project page but without "once": there, opening it one time is enough
// to record a project, while this step waits for SoundSwitch to be open.
inline constexpr std::string_view notOnMacDetail = "Install SoundSwitch and open it. This step checks again by itself.";

// Done.
inline constexpr std::string_view doneTitle = "Ostrel Bridge is ready";
inline constexpr std::string_view doneSubtitle =
    "From now on it runs in the menu bar, at the top right of your screen.";
inline constexpr std::string_view iconCardText =
    "Click it to see whether Ostrel Pad reaches SoundSwitch. It turns into a warning when something needs a click, "
    "with the one button that fixes it.";
inline constexpr std::string_view openAtLogin = "Open Ostrel Bridge at login";
// Prepares the reader for the notification that follows adding the login item. The last page
// starts with the box's value at true, so this can concern someone who changed nothing.
inline constexpr std::string_view openAtLoginNote =
    "macOS shows a notification when Ostrel Bridge is added to your login items. You can change this any time in "
    "Settings → General.";
// Same word as the step's name and the state icon's text, yet a constant of its own: this one
// labels a button, and rewording it leaves the other two alone.
inline constexpr std::string_view done = "Done";

}  // namespace SetupTexts
