#include "ui/panel/PanelViewModel.h"

namespace PanelViewModel {

namespace {
constexpr std::string_view restartingTitle = "Restarting SoundSwitch…";
}

Header header(const Status& status) {
    Tone dot = Tone::secondary;
    switch (status.value) {
    case Status::Case::ready: dot = Tone::green; break;
    case Status::Case::cantReach: dot = Tone::orange; break;
    case Status::Case::soundSwitchClosed: dot = Tone::yellow; break;
    case Status::Case::waiting: dot = Tone::secondary; break;
    }
    return {status.sentence(), dot};
}

std::string_view dotMeaning(Tone dot) {
    // The sentence beside it says "Ready", "isn’t open" and "Waiting" itself;
    // only that something needs attention is the dot's own to say.
    return dot == Tone::orange ? "Needs attention" : "";
}

Card card(const Problem& problem, bool restartingSoundSwitch, bool busy) {
    Card card{problem.message, "exclamationmark.triangle.fill", Tone::orange, std::nullopt, false};
    if (!problem.action) return card;
    card.buttonTitle = std::string(Problem::title(*problem.action));
    card.buttonEnabled = true;
    if (*problem.action == Problem::Action::restartSoundSwitch) {
        if (restartingSoundSwitch) card.buttonTitle = std::string(restartingTitle);
        card.buttonEnabled = !restartingSoundSwitch && !busy;
    }
    return card;
}

std::vector<ChecklistRow> checklist(const std::vector<CheckItem>& items) {
    std::vector<ChecklistRow> rows;
    rows.reserve(items.size());
    for (const CheckItem& item : items) {
        const bool done = item.done;
        rows.push_back({
            .id = item.id,
            .symbol = done ? "checkmark.circle.fill" : "circle",
            .symbolTone = done ? Tone::green : Tone::secondary,
            .title = item.title,
            .detail = item.detail,
            .emphasis = item.emphasis,
            .button = item.button,
            .dividerAbove = !rows.empty(),
        });
    }
    return rows;
}

Fix fix(std::optional<Problem::Action> action) {
    using Action = Problem::Action;
    if (!action) return {};
    switch (*action) {
    case Action::details: return {.showSettings = true, .settingsTab = SettingsTab::diagnostics};
    case Action::install: return {.listRoutesInUse = true, .showSettings = true, .settingsTab = SettingsTab::mappings};
    case Action::continueSetup: return {.perform = Action::continueSetup, .openSetup = true};
    case Action::openSoundSwitch:
    case Action::openAudioMIDISetup:
    case Action::restartSoundSwitch:
    case Action::openLocalNetworkSettings:
    case Action::turnOnLocalNetwork: return {.perform = *action};
    }
    return {};
}

}  // namespace PanelViewModel
