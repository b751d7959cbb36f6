#include "ui/setup/SetupViewModel.h"

#include <gtest/gtest.h>

namespace {

using namespace SetupViewModel;
using Case = LocalNetworkPhase::Case;

BridgeServer::Client client(int id) {
    BridgeServer::Client result;
    result.id = id;
    return result;
}

std::vector<std::string_view> titles(const std::vector<Button>& buttons) {
    std::vector<std::string_view> result;
    for (const auto& button : buttons) result.push_back(button.title);
    return result;
}

TEST(SetupViewModel, HeaderLineAndDotsPerStep) {
    const struct {
        Step step;
        std::string lead;
        std::string name;
    } cases[] = {
        {Step::welcome, "Step 1 of 7 · ", "Welcome"},
        {Step::soundSwitch, "Step 2 of 7 · ", "SoundSwitch"},
        {Step::localNetwork, "Step 3 of 7 · ", "Local network"},
        {Step::routes, "Step 4 of 7 · ", "Connections"},
        {Step::install, "Step 5 of 7 · ", "Install"},
        {Step::connect, "Step 6 of 7 · ", "Connect Ostrel Pad"},
        {Step::done, "Step 7 of 7 · ", "Done"},
    };
    for (const auto& c : cases) {
        const Header header = SetupViewModel::header(c.step);
        EXPECT_EQ(header.lead, c.lead);
        EXPECT_EQ(header.name, c.name);
        ASSERT_EQ(header.dots.size(), 7u);
        // Accent up to and including the current step, dimmed after it.
        for (size_t i = 0; i < header.dots.size(); ++i) {
            const bool reached = static_cast<int>(i) <= rawValue(c.step);
            EXPECT_EQ(header.dots[i], reached ? DotTone::accent : DotTone::dimmed) << c.name << " dot " << i;
        }
    }
}

TEST(SetupViewModel, BackAndNextStayPutAtBothEnds) {
    const struct {
        Step step;
        Step back;
        Step next;
    } cases[] = {
        {Step::welcome, Step::welcome, Step::soundSwitch},
        {Step::localNetwork, Step::soundSwitch, Step::routes},
        {Step::done, Step::connect, Step::done},
    };
    for (const auto& c : cases) {
        std::vector<Step> went;
        const SetupNavigation nav{c.step, [&](Step step) { went.push_back(step); }};
        nav.back();
        nav.next();
        // Staying put still goes through `go`, once per call.
        EXPECT_EQ(went, (std::vector<Step>{c.back, c.next})) << SetupView::name(c.step);
    }
}

TEST(SetupViewModel, SoundSwitchRowsFollowProjectAndInstall) {
    const std::filesystem::path home = "/home/ada";
    const std::filesystem::path project = "/home/ada/Music/Club Night.ssproj";
    using Row = SoundSwitchRow;
    const struct {
        std::optional<std::filesystem::path> project;
        bool installed;
        bool unreadable;
        std::optional<std::string> planError;
        std::vector<Row> rows;
    } cases[] = {
        {std::nullopt, true, false, std::nullopt, {Row::waiting}},
        {std::nullopt, false, false, std::nullopt, {Row::notInstalled}},
        // No project: an unreadable flag or a plan error adds nothing.
        {std::nullopt, true, true, "boom", {Row::waiting}},
        {project, false, false, std::nullopt, {Row::project}},
        {project, true, true, std::nullopt, {Row::project}},
        {project, true, false, "boom", {Row::project}},
        {project, false, true, "boom", {Row::project, Row::uncheckable}},
    };
    for (const auto& c : cases) {
        const SoundSwitchPage page = soundSwitchPage(c.project, c.installed, c.unreadable, c.planError, home);
        std::vector<Row> rows;
        for (const auto& [row, check] : page.rows) rows.push_back(row);
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(page.continueEnabled, c.project.has_value());
    }

    const auto waiting = soundSwitchPage(std::nullopt, true, false, std::nullopt, home).rows.at(0).second;
    EXPECT_EQ(waiting, (Check{CheckState::waiting, "Open SoundSwitch once, then come back",
                              "It records its project when it opens. This step checks again by itself."}));
    const auto missing = soundSwitchPage(std::nullopt, false, false, std::nullopt, home).rows.at(0).second;
    EXPECT_EQ(missing, (Check{CheckState::attention, "SoundSwitch isn’t on this Mac",
                              "Install SoundSwitch and open it once. This step checks again by itself."}));
    const auto rows = soundSwitchPage(project, true, true, "Can't read x.", home).rows;
    EXPECT_EQ(rows.at(0).second, (Check{CheckState::done, "Project “Club Night”", "~/Music"}));
    EXPECT_EQ(rows.at(1).second, (Check{CheckState::attention, "Ostrel Pad’s mappings can’t be checked in this project",
                                        "SoundSwitch may have updated; installing is paused. Can't read x."}));
}

TEST(SetupViewModel, ProjectNameAndFolderWithTheHomeAsTilde) {
    const struct {
        std::filesystem::path project;
        std::filesystem::path home;
        std::string name;
        std::string folder;
    } cases[] = {
        {"/home/ada/Music/Show.ssproj", "/home/ada", "Show", "~/Music"},
        {"/home/ada/Music/Show.ssproj/", "/home/ada/", "Show", "~/Music"},
        {"/home/ada/Show", "/home/ada", "Show", "~"},
        {"/home/ada/a/b.c/Late.Show.v2", "/home/ada", "Late.Show", "~/a/b.c"},
        {"/home/adam/Show", "/home/ada", "Show", "/home/adam"},
        {"/srv/shows/.hidden", "/home/ada", ".hidden", "/srv/shows"},
        {"/Show", "/", "Show", "/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(projectName(c.project), c.name) << c.project;
        EXPECT_EQ(projectFolder(c.project, c.home), c.folder) << c.project;
    }
}

TEST(SetupViewModel, LocalNetworkPhaseFirstTestThatHoldsDecides) {
    const struct {
        const char* what;
        bool started;
        bool denied;
        bool listening;
        bool advertised;
        int clients;
        std::optional<std::string> error;
        LocalNetworkPhase phase;
    } cases[] = {
        {"not started, even when denied", false, true, true, true, 1, "x", {Case::serverOff, {}}},
        {"denied wins over a client", true, true, true, true, 1, std::nullopt, {Case::denied, {}}},
        {"listening and advertised", true, false, true, true, 0, "stale", {Case::onNetwork, {}}},
        {"listening, not advertised, error", true, false, true, false, 0, "gone", {Case::serverError, "gone"}},
        {"a client counts without listening", true, false, false, false, 1, "gone", {Case::onNetwork, {}}},
        {"advertised only", true, false, false, true, 0, std::nullopt, {Case::pending, {}}},
        {"nothing yet", true, false, false, false, 0, std::nullopt, {Case::pending, {}}},
    };
    for (const auto& c : cases) {
        BridgeServer::Snapshot snapshot;
        snapshot.localNetworkDenied = c.denied;
        snapshot.listening = c.listening;
        snapshot.advertised = c.advertised;
        for (int id = 1; id <= c.clients; ++id) snapshot.clients.push_back(client(id));
        snapshot.error = c.error;
        EXPECT_EQ(localNetworkPhase(c.started, snapshot), c.phase) << c.what;
    }
}

TEST(SetupViewModel, LocalNetworkButtonsAndReturnByPhase) {
    using Titles = std::vector<std::string_view>;
    const struct {
        LocalNetworkPhase phase;
        bool waitedLong;
        Titles titles;
        // The button Return presses, if any.
        std::optional<ButtonAction> primary;
    } cases[] = {
        {{Case::serverOff, {}}, false, {"Back", "Continue"}, ButtonAction::startServer},
        {{Case::pending, {}}, false, {"Back", "Continue"}, std::nullopt},
        {{Case::pending, {}}, true, {"Back", "Continue anyway", "Continue"}, std::nullopt},
        {{Case::onNetwork, {}}, false, {"Back", "Continue"}, ButtonAction::next},
        {{Case::denied, {}}, true, {"Back", "Continue anyway"}, std::nullopt},
        {{Case::serverError, "x"}, false, {"Back", "Continue anyway"}, ButtonAction::next},
    };
    for (const auto& c : cases) {
        const LocalNetworkPage page = localNetworkPage(c.phase, "Ostrel Bridge on Studio", c.waitedLong);
        EXPECT_EQ(titles(page.buttons), c.titles);
        EXPECT_EQ(page.buttons.front().action, ButtonAction::back);
        std::optional<ButtonAction> primary;
        for (const auto& button : page.buttons) {
            if (button.style == ButtonStyle::primary || button.style == ButtonStyle::standardDefault)
                primary = button.action;
            if (button.title == "Continue anyway") {
                EXPECT_EQ(button.action, ButtonAction::next);
            }
        }
        EXPECT_EQ(primary, c.primary);
    }
    // While waiting, "Continue" looks like the default button but is always off.
    const Button waiting = localNetworkPage({Case::pending, {}}, "", true).buttons.back();
    EXPECT_EQ(waiting, (Button{"Continue", ButtonStyle::prominent, false, ButtonAction::none}));
}

TEST(SetupViewModel, LocalNetworkContentByPhase) {
    const LocalNetworkPage off = localNetworkPage({Case::serverOff, {}}, "", false);
    EXPECT_EQ(off.content, LocalNetworkPage::Content::features);
    EXPECT_EQ(off.features,
              (std::vector<Feature>{
                  {"house", "It stays on your network", "Nothing is sent to the internet."},
                  {"hand.tap", "macOS asks next",
                   "Click Allow when it asks whether Ostrel Bridge may find devices on your local network."}}));

    EXPECT_EQ(localNetworkPage({Case::pending, {}}, "", false).check,
              (Check{CheckState::waiting, "Waiting for macOS…", "Click Allow when it asks about your local network."}));
    EXPECT_EQ(
        localNetworkPage({Case::onNetwork, {}}, "Ostrel Bridge on Studio", false).check,
        (Check{CheckState::done, "Ostrel Pad can find this Mac", "On the local network as “Ostrel Bridge on Studio”"}));
    EXPECT_EQ(localNetworkPage({Case::onNetwork, {}}, "", false).check,
              (Check{CheckState::done, "Ostrel Pad can find this Mac", "On the local network"}));
    EXPECT_EQ(localNetworkPage({Case::serverError, "Can't listen: busy"}, "", false).check,
              (Check{CheckState::attention, "Ostrel Bridge isn’t on the network yet",
                     "It tries again by itself. Can't listen: busy"}));
    const LocalNetworkPage denied = localNetworkPage({Case::denied, {}}, "", false);
    EXPECT_EQ(denied.content, LocalNetworkPage::Content::denied);
    EXPECT_FALSE(denied.check);
}

TEST(SetupViewModel, OpenAtLoginSeededOnlyAfterSetupOrAChoice) {
    const struct {
        bool setupDone;
        bool chosen;
        bool loginItem;
        bool ticked;
    } cases[] = {
        {false, false, false, true},  // a first-time user is offered it ticked
        {false, false, true, true},  {true, false, false, false}, {true, false, true, true},
        {false, true, false, false}, {false, true, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(seededOpenAtLogin(true, c.setupDone, c.chosen, c.loginItem), c.ticked)
            << c.setupDone << c.chosen << c.loginItem;
    }
}

}  // namespace
