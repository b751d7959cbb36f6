#pragma once

#include "app/SetupStep.h"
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
// default button; `prominent` looks like it but Return leaves it alone.
enum class ButtonStyle { standard, primary, prominent };
enum class ButtonAction { back, next, startServer, none };

// One button of a page's button row, which starts with a flexible spacer.
struct Button {
    std::string_view title;
    ButtonStyle style = ButtonStyle::standard;
    bool enabled = true;
    ButtonAction action = ButtonAction::none;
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

// ---- Done ------------------------------------------------------------------------

// The open-at-login box as the page comes on screen: a first-time user is
// offered it ticked; once setup was done or the user chose before, it mirrors
// the login item.
bool seededOpenAtLogin(bool ticked, bool setupDone, bool openAtLoginChosen, bool openAtLogin);

}  // namespace SetupViewModel
