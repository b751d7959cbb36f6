/*
 * These tests pin how the panel turns application state into plain values to display: a status
 * becomes a header, a problem a card, check items become rows, and a card's action becomes a Fix.
 * Each test builds its input by hand, calls one function and compares the returned value, so no
 * window or running application is involved. No state is shared between tests, and they can run in
 * any order.
 */
#include "ui/panel/PanelViewModel.h"

#include <gtest/gtest.h>

namespace {

using namespace PanelViewModel;
using Action = Problem::Action;
using Severity = Problem::Severity;

// Only the kind and device are set because the ready sentence is built from them: usb and "iPad"
// give "the iPad is connected over USB-C".
App::RouteRow usbRow() {
    App::RouteRow row;
    row.kind = App::RouteRow::Kind::usb;
    row.device = "iPad";
    return row;
}

TEST(PanelViewModel, HeaderDotFollowsTheStatus) {
    const struct {
        Status status;
        Tone dot;
    } cases[] = {
        {Status::ready(usbRow()), Tone::green},
        {Status::cantReach(), Tone::orange},
        {Status::soundSwitchClosed(), Tone::yellow},
        {Status::waiting(), Tone::secondary},
    };
    for (const auto& c : cases) {
        // The qualifier is needed: the local variable is already in scope in its own initializer
        // and would hide the function.
        const Header header = PanelViewModel::header(c.status);
        EXPECT_EQ(header.sentence, c.status.sentence());
        EXPECT_EQ(header.dot, c.dot) << header.sentence;
    }
    // The loop compares the header with the status's own sentence, so a wording change would pass
    // there; this literal pins the text itself.
    EXPECT_EQ(PanelViewModel::header(Status::ready(usbRow())).sentence, "Ready — the iPad is connected over USB-C");
}

TEST(PanelViewModel, CardButtonTitleAndEnabledState) {
    // Restarting and busy affect only the restart action. Restarting changes its title and
    // disables it, whatever busy says; busy alone disables it but keeps "Restart SoundSwitch".
    // Install stays enabled with both flags true, and a problem without an action has neither
    // title nor enabled button.
    const struct {
        std::optional<Action> action;
        bool restarting;
        bool busy;
        std::optional<std::string> title;
        bool enabled;
    } cases[] = {
        {Action::restartSoundSwitch, true, false, "Restarting SoundSwitch…", false},
        {Action::restartSoundSwitch, true, true, "Restarting SoundSwitch…", false},
        {Action::restartSoundSwitch, false, true, "Restart SoundSwitch", false},
        {Action::restartSoundSwitch, false, false, "Restart SoundSwitch", true},
        {Action::install, true, true, "Install…", true},
        {Action::openAudioMIDISetup, false, true, "Open Audio MIDI Setup", true},
        {Action::turnOnLocalNetwork, true, false, "Turn on", true},
        {Action::continueSetup, false, false, "Continue setup", true},
        {std::nullopt, true, true, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const Problem problem{Problem::Kind::macSlept(), Severity::blocking, "message", c.action};
        const Card card = PanelViewModel::card(problem, c.restarting, c.busy);
        EXPECT_EQ(card.buttonTitle, c.title);
        EXPECT_EQ(card.buttonEnabled, c.enabled) << card.buttonTitle.value_or("(none)");
    }
}

TEST(PanelViewModel, CardsLookTheSameWhateverTheirSeverity) {
    const std::string message = "SoundSwitch ignores “Ostrel Pad”.";
    const Problem blocking{Problem::Kind::mappings(), Severity::blocking, message, Action::install};
    // The copy differs in severity alone, so equal cards prove that severity has no influence.
    Problem advice = blocking;
    advice.severity = Severity::advice;

    const Card card = PanelViewModel::card(blocking, false, false);
    EXPECT_EQ(card, PanelViewModel::card(advice, false, false));
    EXPECT_EQ(card.message, message);
    EXPECT_EQ(card.symbol, "exclamationmark.triangle.fill");
    EXPECT_EQ(card.tone, Tone::orange);
}

TEST(PanelViewModel, ChecklistRowsIconsEmphasisButtonsAndDividers) {
    const std::vector<CheckItem> items{
        {"soundswitch", "SoundSwitch", "project", "Friday Club", true, std::nullopt},
        {"soundswitch-closed", "SoundSwitch", "not open", std::nullopt, false,
         CheckItem::Button{"Open", Action::openSoundSwitch}},
        {"names", "Project sync", "waiting for Ostrel Pad", std::nullopt, false, std::nullopt},
    };
    const std::vector<ChecklistRow> rows = PanelViewModel::checklist(items);
    // A fatal check, since the indexing below would be out of bounds with fewer rows.
    ASSERT_EQ(rows.size(), 3u);

    EXPECT_EQ(rows[0].symbol, "checkmark.circle.fill");
    EXPECT_EQ(rows[0].symbolTone, Tone::green);
    EXPECT_EQ(rows[0].emphasis, "Friday Club");
    // Dividers separate rows, so the first has none and each later one does.
    EXPECT_FALSE(rows[0].dividerAbove);

    EXPECT_EQ(rows[1].symbol, "circle");
    EXPECT_EQ(rows[1].symbolTone, Tone::secondary);
    // Must stop the test when the button is absent, because the next lines dereference the
    // optional.
    ASSERT_TRUE(rows[1].button);
    EXPECT_EQ(rows[1].button->title, "Open");
    EXPECT_EQ(rows[1].button->action, Action::openSoundSwitch);
    EXPECT_TRUE(rows[1].dividerAbove);

    EXPECT_EQ(rows[2].id, "names");
    EXPECT_EQ(rows[2].title, "Project sync");
    EXPECT_EQ(rows[2].detail, "waiting for Ostrel Pad");
    EXPECT_FALSE(rows[2].emphasis);
    EXPECT_FALSE(rows[2].button);
    EXPECT_TRUE(rows[2].dividerAbove);

    EXPECT_TRUE(PanelViewModel::checklist({}).empty());
}

TEST(PanelViewModel, WhatEachCardActionDoesInThePanel) {
    using Tab = SettingsTab;
    // Fields left out of a Fix keep their defaults, and the whole value is compared, so each case
    // also checks that nothing else happens. Install, for example, opens the mappings tab and
    // lists the routes in use but performs no action, while continueSetup both performs its action
    // and opens setup.
    const struct {
        std::optional<Action> action;
        Fix fix;
    } cases[] = {
        {std::nullopt, {}},
        {Action::details, {.showSettings = true, .settingsTab = Tab::diagnostics}},
        {Action::install, {.listRoutesInUse = true, .showSettings = true, .settingsTab = Tab::mappings}},
        {Action::continueSetup, {.perform = Action::continueSetup, .openSetup = true}},
        {Action::openSoundSwitch, {.perform = Action::openSoundSwitch}},
        {Action::openAudioMIDISetup, {.perform = Action::openAudioMIDISetup}},
        {Action::restartSoundSwitch, {.perform = Action::restartSoundSwitch}},
        {Action::openLocalNetworkSettings, {.perform = Action::openLocalNetworkSettings}},
        {Action::turnOnLocalNetwork, {.perform = Action::turnOnLocalNetwork}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PanelViewModel::fix(c.action), c.fix)
            << (c.action ? std::string(Problem::title(*c.action)) : std::string("(none)"));
    }
}

}  // namespace
