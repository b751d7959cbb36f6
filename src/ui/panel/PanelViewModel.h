#pragma once

#include "app/ModelTypes.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the menu-bar panel shows, as plain values computed from the model's
// state. The widgets only apply them.
namespace PanelViewModel {

using App::CheckItem;
using App::Problem;
using App::SettingsTab;
using App::Status;

// The panel's few colours; the widgets map them onto the palette.
enum class Tone { green, orange, yellow, secondary };

struct Header {
    std::string sentence;
    Tone dot = Tone::secondary;
    bool operator==(const Header&) const = default;
};
Header header(const Status& status);
// What the status dot's colour says, in words, for those who cannot see it,
// where the sentence beside it doesn't say it already; empty elsewhere.
std::string_view dotMeaning(Tone dot);

struct Card {
    std::string message;
    std::string_view symbol;  // the card's icon, in `tone`
    Tone tone = Tone::orange;
    // Present exactly when the problem has an action.
    std::optional<std::string> buttonTitle;
    bool buttonEnabled = false;
    bool operator==(const Card&) const = default;
};
// Every card looks the same whatever its severity; only the restart card
// follows a restart or a write in progress.
Card card(const Problem& problem, bool restartingSoundSwitch, bool busy);

struct ChecklistRow {
    std::string id;
    std::string_view symbol;
    Tone symbolTone = Tone::secondary;
    std::string title;
    std::string detail;                       // secondary colour
    std::optional<std::string> emphasis;      // after one space, semibold
    std::optional<CheckItem::Button> button;  // a link-style button
    bool dividerAbove = false;
    bool operator==(const ChecklistRow&) const = default;
};
std::vector<ChecklistRow> checklist(const std::vector<CheckItem>& items);

// What a card's button does in this panel, step by step in this order:
// tick the routes in use, hand the action to the model, open the Settings
// window (on a tab, or on the last one shown), bring up the setup window.
struct Fix {
    bool listRoutesInUse = false;
    std::optional<Problem::Action> perform;
    bool showSettings = false;
    std::optional<SettingsTab> settingsTab;
    bool openSetup = false;
    bool operator==(const Fix&) const = default;
};
Fix fix(std::optional<Problem::Action> action);

}  // namespace PanelViewModel
