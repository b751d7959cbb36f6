#pragma once

#include "app/MIDIWatch.h"
#include "app/ModelTypes.h"
#include "app/SetupStep.h"
#include "mappings/MappingInstaller.h"
#include "sync/BridgeServer.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the setup assistant shows, as plain values computed from the model's
// state; the widgets only apply them.

// The four states every setup check is shown in.
enum class CheckState { done, waiting, attention, todo };

// What every page gets to move between steps: the step that was current when
// the value was built, and the function that makes another one current.
struct SetupNavigation {
    SetupView::Step step = SetupView::Step::welcome;
    std::function<void(SetupView::Step)> go;

    // The previous step; stays on the first.
    void back() const;
    // The next step; stays on the last.
    void next() const;
};

namespace SetupView {

// The name the header shows for the step.
std::string_view name(Step step);
Step previous(Step step);
Step following(Step step);

}  // namespace SetupView

namespace SetupViewModel {

using SetupView::Step;

// ---- Header ---------------------------------------------------------------------

enum class DotTone { accent, dimmed };

// "Step 3 of 7 · " in the secondary colour, then the step's name in the
// primary colour; one dot per step.
struct Header {
    std::string lead;
    std::string name;
    std::vector<DotTone> dots;
    bool operator==(const Header&) const = default;
};
Header header(Step step);

// ---- Shared pieces --------------------------------------------------------------

struct Check {
    CheckState state = CheckState::todo;
    std::string title;
    std::optional<std::string> detail;
    bool operator==(const Check&) const = default;
};

struct Feature {
    std::string_view symbol;
    std::string_view title;
    std::string_view detail;
    bool operator==(const Feature&) const = default;
};

// How a button looks and whether Return presses it: `primary` is the page's
// default button; `prominent` looks like it but Return leaves it alone;
// `standardDefault` looks standard and Return presses it.
enum class ButtonStyle { standard, primary, prominent, standardDefault };
enum class ButtonAction { back, next, startServer, install, none };

// One button of a page's button row, which starts with a flexible spacer.
// A `busy` button stands for the work it started: it looks disabled and
// presses nothing, but keeps the keyboard.
struct Button {
    std::string_view title;
    ButtonStyle style = ButtonStyle::standard;
    bool enabled = true;
    ButtonAction action = ButtonAction::none;
    bool busy = false;
    bool operator==(const Button&) const = default;
};

// ---- Welcome ---------------------------------------------------------------------

std::vector<Feature> welcomeFeatures();

// ---- SoundSwitch -----------------------------------------------------------------

// W: waiting for a project, N: SoundSwitch not installed, P: the project,
// U: the project's mappings can't be checked.
enum class SoundSwitchRow { waiting, notInstalled, project, uncheckable };

struct SoundSwitchPage {
    // Rows in order; the waiting row carries the "Open SoundSwitch" button.
    std::vector<std::pair<SoundSwitchRow, Check>> rows;
    bool continueEnabled = false;
    bool operator==(const SoundSwitchPage&) const = default;
};
SoundSwitchPage soundSwitchPage(const std::optional<std::filesystem::path>& project, bool soundSwitchInstalled,
                                bool projectUnreadable, const std::optional<std::string>& planError,
                                const std::filesystem::path& home);

// The project's last path component without its extension.
std::string projectName(const std::filesystem::path& project);
// The folder holding the project, the home folder written "~".
std::string projectFolder(const std::filesystem::path& project, const std::filesystem::path& home);

// ---- Local network ---------------------------------------------------------------

struct LocalNetworkPhase {
    enum class Case { serverOff, pending, onNetwork, denied, serverError };
    Case phase = Case::serverOff;
    std::string error;  // the server's error text, for serverError only
    bool operator==(const LocalNetworkPhase&) const = default;
};
// A refusal outranks everything once the server was started; a connected Pad
// counts as on the network whatever the listener says; an error shows only
// when neither holds.
LocalNetworkPhase localNetworkPhase(bool serverStarted, const BridgeServer::Snapshot& snapshot);

struct LocalNetworkPage {
    enum class Content { features, check, denied };
    Content content = Content::features;
    std::vector<Feature> features;  // for `features`
    std::optional<Check> check;     // for `check`
    std::vector<Button> buttons;    // after the spacer, "Back" first
    bool operator==(const LocalNetworkPage&) const = default;
};
LocalNetworkPage localNetworkPage(const LocalNetworkPhase& phase, const std::string& serviceName, bool waitedLong);
// What the page says of the Mac on the network once the server answered (on
// it, refused, failing), in one text to speak; none while it waits or before.
std::optional<std::string> localNetworkNews(const LocalNetworkPage& page);

// ---- Connections -----------------------------------------------------------------

using RouteRow = App::RouteRow;

// The rows ordered USB-C, Wi-Fi, this Mac, other; rows of one kind keep their order.
std::vector<RouteRow> byKind(std::vector<RouteRow> rows);

// The help sheet a route row's button opens.
enum class Helper { usb, wifi };

// A route row's state view: a state line, and a help button when the user has
// something to do.
struct RouteState {
    struct Help {
        std::string_view button;
        Helper helper;
        bool operator==(const Help&) const = default;
    };
    CheckState state = CheckState::todo;
    std::string text;
    std::optional<Help> help;
    bool operator==(const RouteState&) const = default;
};
RouteState routeState(const RouteRow& row);

// What the page watches to tick new routes: per row its id, live state and
// whether the project has it. A tick alone leaves it unchanged.
std::vector<std::string> routeKeys(const std::vector<RouteRow>& rows);

// The ticked names after ticking the routes that are new to the user, in the
// model's row order: before setup was finished once, every row not ticked and
// never unticked; afterwards only those online and not yet in the project.
// None when nothing is to be added.
std::optional<std::vector<std::string>> newRouteTicks(const std::vector<RouteRow>& rows,
                                                      const std::vector<std::string>& devices, bool setupDone,
                                                      const std::function<bool(const RouteRow&)>& wasUnticked);

// No Wi-Fi row yet: the page offers one that explains how to make a session.
bool showsNoSessionRow(const std::vector<RouteRow>& rows);

// ---- Connection help sheets ------------------------------------------------------

struct HelperSheet {
    std::string_view title;
    std::string_view subtitle;
    std::vector<Check> rows;
    std::string note;
    bool operator==(const HelperSheet&) const = default;
};
HelperSheet usbHelper(const std::vector<std::string>& pluggedIPads, const std::vector<RouteRow>& rows,
                      bool autoOpenAudioMIDISetup);
HelperSheet wifiHelper(const std::vector<MIDIWatch::Source>& sources);

// ---- Install ---------------------------------------------------------------------

// What the install page reads of the model, and whether an install started
// from the page has returned.
struct InstallInput {
    bool busy = false;
    bool restartingSoundSwitch = false;
    bool soundSwitchRunning = false;
    std::optional<std::string> planError;
    std::optional<std::string> progress;
    std::optional<std::pair<std::string, bool>> message;  // text, isError
    std::vector<RouteRow> routeRows;
    std::string names;  // connectionNames of the ticked devices
    bool finished = false;
};

struct InstallRow {
    RouteRow row;  // kind, device and install state: what the row shows
    int64_t dropped = 0;
    std::string_view symbol;
    enum class Tone { green, orange, secondary };
    Tone tone = Tone::secondary;
    std::string_view status;
    std::optional<std::string> note;
    bool operator==(const InstallRow&) const = default;
};

struct InstallPage {
    std::string subtitle;
    // Absent: no warning; else its text (the working or the open wording).
    std::optional<std::string_view> warning;
    // The error row standing in for the connections when planning failed.
    std::optional<Check> errorRow;
    std::vector<InstallRow> rows;
    // The outcome line: text and whether it is an error.
    std::optional<std::pair<std::string, bool>> result;
    // The spinner and its text, while an install runs.
    std::optional<std::string> progress;
    bool backEnabled = true;
    std::optional<Button> skip;
    // next, install (with closingApproved) or none.
    Button main;
    bool closingApproved = false;
    bool operator==(const InstallPage&) const = default;
};
InstallPage installPage(const InstallInput& input, const std::optional<MappingInstaller::Plan>& plan);

// How many mappings an install replaces or removes for a device: those of the
// plan's first device of exactly that name.
int64_t droppedFor(const std::optional<MappingInstaller::Plan>& plan, const std::string& device);
std::optional<std::string> droppedNote(int64_t dropped);

// ---- Connect ---------------------------------------------------------------------

struct ConnectInput {
    size_t clients = 0;
    bool libraryRead = false;
    bool localNetworkDenied = false;
    bool serverStarted = false;
    std::vector<RouteRow> heard;
    std::optional<RouteRow> reached;
    bool planKnown = false;
    std::vector<std::string> usbIPadsNotEnabled;
    bool soundSwitchRunning = false;
    bool soundSwitchNeedsRestart = false;
    bool restartingSoundSwitch = false;
    bool busy = false;
    bool soundSwitchInstalled = false;
    std::optional<std::filesystem::path> project;
    bool waitedLong = false;
};

// What a check's button does.
struct ConnectAccessory {
    enum class Action {
        openLocalNetworkSettings,
        startServer,
        openAudioMIDISetup,
        install,         // ticks `device` first when `tick`, then shows the install step
        tickAndInstall,  // ticks `device`, then shows the install step
        restartSoundSwitch,
        openSoundSwitch,
    };
    Action action = Action::startServer;
    std::string_view title;
    bool enabled = true;
    std::string device;
    bool tick = false;
    bool operator==(const ConnectAccessory&) const = default;
};

struct ConnectCheck {
    Check check;
    std::optional<ConnectAccessory> accessory;
    bool operator==(const ConnectCheck&) const = default;
};

struct ConnectPage {
    ConnectCheck found;
    ConnectCheck heard;
    ConnectCheck soundSwitch;
    bool hint = false;
    bool allGood = false;
    bool operator==(const ConnectPage&) const = default;
};
ConnectPage connectPage(const ConnectInput& input);

// How the Mac hears a route: "over USB-C", "over Wi-Fi · Session 1", …
std::string connectDetail(const RouteRow& row);

// ---- Done ------------------------------------------------------------------------

// The open-at-login box as the page comes on screen: a first-time user is
// offered it ticked; once setup was done or the user chose before, it mirrors
// the login item.
bool seededOpenAtLogin(bool ticked, bool setupDone, bool openAtLoginChosen, bool openAtLogin);

}  // namespace SetupViewModel
