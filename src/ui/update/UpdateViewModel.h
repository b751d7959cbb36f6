#pragma once

#include "ui/common/DateTexts.h"
#include "update/UpdaterInterface.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the update views show, as plain values computed from the updater's
// published state. The widgets only apply them.
namespace UpdateViewModel {

using Phase = UpdaterInterface::Phase;
using CheckResult = UpdaterInterface::CheckResult;

// Everything the views read of the updater.
struct State {
    std::optional<std::string> updatedFrom;
    std::optional<std::string> failedUpdate;
    std::string currentText;
    std::optional<UpdateRelease> available;
    Phase phase;
    std::optional<std::string> installBlocker;
    bool checking = false;
    std::optional<std::chrono::system_clock::time_point> lastChecked;
    std::optional<CheckResult> checkResult;
    bool automaticCheck = true;
};
State stateOf(const UpdaterInterface& updater);

// The views' few colours; the widgets map them onto the palette.
enum class Tone { green, orange, red, secondary, accent };

// ---- Banner -------------------------------------------------------------------

struct Notice {
    // What the dismiss button clears.
    enum class Dismiss { updatedFrom, failedUpdate, failure };
    std::string symbol;
    Tone tone = Tone::orange;
    std::string text;
    Dismiss dismiss = Dismiss::failure;
    bool operator==(const Notice&) const = default;
};

// The panel's update parts, top to bottom: the notices, then the compact
// offer when one stands (the failure notice only stands without an offer).
struct Banner {
    std::vector<Notice> notices;
    bool offer = false;
    bool operator==(const Banner&) const = default;
    bool empty() const { return notices.empty() && !offer; }
};
Banner banner(const State& state);

// ---- Offer --------------------------------------------------------------------

// The rows of the offer that follow the phase.
struct PhaseRows {
    enum class Kind { downloading, preparing, waiting, confirm, choice };
    Kind kind = Kind::choice;
    // downloading: a bar at this fraction, else a spinner.
    std::optional<double> progress;
    bool spinner = false;
    // The phase's caption ("Downloading…", "Checking the update…", …).
    std::string caption;
    bool cancel = false;
    bool restartNow = false;
    // choice (idle and failed): the failure in red, the buttons, the note.
    std::optional<std::string> failure;
    std::string mainButton;
    std::string note;
    bool operator==(const PhaseRows&) const = default;
};
PhaseRows phaseRows(const UpdateRelease& release, const Phase& phase, const std::optional<std::string>& blocker);

struct Offer {
    std::string title;
    // What the offer's buttons act on, for those who hear them out of
    // sight of the title: "Ostrel Bridge 2.1".
    std::string release;
    PhaseRows rows;
    // The compact offer's "What’s New" / "Hide What’s New"; none without notes.
    std::optional<std::string> notesButton;
    bool skipButton = false;
    // The notes' scroll area and its largest height; none when hidden.
    std::optional<int> notesHeight;
    bool operator==(const Offer&) const = default;
};
Offer offer(const UpdateRelease& release, const State& state, bool compact, bool showNotes);
// What assistive technologies call the notes button, shown or hidden: a
// toggle whose state says which.
inline constexpr std::string_view notesToggle = "What’s New";

// The restart asks first only when it may follow at once and Pads would
// lose their connection for a moment.
bool asksBeforeUpdate(const std::optional<std::string>& blocker, bool padsConnected);

struct Confirmation {
    std::string title;
    std::string message;
    std::string accept;
    std::string cancel;
};
Confirmation restartConfirmation();

// ---- Updates section ----------------------------------------------------------

struct Section {
    bool automaticCheck = true;
    std::string lastChecked;  // "Never" or the date
    std::string checkButton;
    bool checkEnabled = true;
    std::optional<CheckResult> result;
    bool offer = false;
    std::optional<std::string> failure;
    bool operator==(const Section&) const = default;
};
// Dates in the locale and time zone of `dates`.
Section section(const State& state, const DateTexts::Context& dates);

// What a screen reader hears as a check the user started begins.
inline constexpr std::string_view checkStarted = "Checking for updates…";
// What it hears once that check is over (none while it runs): what the check
// came to, shown or not (a found release's sentence stands hidden under its
// offer).
std::optional<std::string> checkOutcome(const State& state);

}  // namespace UpdateViewModel
