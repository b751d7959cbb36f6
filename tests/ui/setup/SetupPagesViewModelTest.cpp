// The Connections, help sheet, Install and Connect pages as pure values.
#include "ui/setup/SetupViewModel.h"

#include "app/AppFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace SetupViewModel;
using Fixtures::routeRow;
using Kind = RouteRow::Kind;
using Live = RouteRow::Live;
using Install = RouteRow::Install;
using Strings = std::vector<std::string>;

Strings devices(const std::vector<RouteRow>& rows) {
    Strings result;
    for (const auto& r : rows) result.push_back(r.device);
    return result;
}

MIDIWatch::Source session(Strings names, std::optional<int64_t> policy) {
    return {std::move(names), Strings{}, policy};
}

MappingInstaller::DevicePlan device(std::string name, size_t dropped = 0) {
    MappingInstaller::DevicePlan plan;
    plan.name = std::move(name);
    plan.dropped.assign(dropped, "note 60 ch16 → TapBPM");
    return plan;
}

MappingInstaller::Plan plan(bool needsWrite, std::vector<MappingInstaller::DevicePlan> devices = {}) {
    MappingInstaller::Plan result;
    result.devices = std::move(devices);
    if (needsWrite) result.newMappingData = std::vector<uint8_t>{1};
    return result;
}

// ---- Connections -------------------------------------------------------------------

TEST(RoutesPage, ByKindOrdersUsbWifiMacOtherAndKeepsOrderWithinAKind) {
    const std::vector<RouteRow> rows{routeRow(Kind::other, "A"), routeRow(Kind::mac, "M"), routeRow(Kind::wifi, "W"),
                                     routeRow(Kind::usb, "U1"), routeRow(Kind::usb, "U2")};
    EXPECT_EQ(devices(byKind(rows)), (Strings{"U1", "U2", "W", "M", "A"}));
    EXPECT_TRUE(byKind({}).empty());
}

TEST(RoutesPage, StateByKindAndLive) {
    RouteRow twoPeers = routeRow(Kind::wifi, "S", Live::online);
    twoPeers.peers = Strings{"Ada’s iPad", "Bo"};
    RouteRow admits = routeRow(Kind::wifi, "S", Live::sessionEmpty);
    admits.admitsAnyone = true;
    RouteRow admitsNot = admits;
    admitsNot.admitsAnyone = false;
    using S = CheckState;
    const struct {
        RouteRow row;
        CheckState state;
        std::string text;
        std::optional<RouteState::Help> help;
    } cases[] = {
        {routeRow(Kind::usb, "iPad", Live::online), S::done, "Connected", {}},
        {routeRow(Kind::usb, "iPad", Live::offline), S::todo, "Not plugged in",
         RouteState::Help{"Show me how", Helper::usb}},
        {routeRow(Kind::usb, "iPad", Live::pluggedNotEnabled), S::attention, "Plugged in, not enabled",
         RouteState::Help{"Help me enable it", Helper::usb}},
        {routeRow(Kind::usb, "iPad", Live::sessionEmpty), S::todo, "Not connected", {}},
        {routeRow(Kind::usb, "iPad", Live::closedToOstrelPad), S::todo, "Not connected", {}},
        {twoPeers, S::done, "Connected: Ada’s iPad, Bo", {}},
        {routeRow(Kind::wifi, "S", Live::online), S::done, "Connected", {}},
        {routeRow(Kind::wifi, "S", Live::offline), S::todo, "Session not found",
         RouteState::Help{"Show me how", Helper::wifi}},
        {routeRow(Kind::wifi, "S", Live::pluggedNotEnabled), S::todo, "Not connected", {}},
        {admits, S::done, "Accepts Ostrel Pad", {}},
        {admitsNot, S::todo, "Session on", {}},
        {routeRow(Kind::wifi, "S", Live::sessionEmpty), S::todo, "Session on", {}},
        {routeRow(Kind::wifi, "S", Live::closedToOstrelPad), S::attention, "Doesn’t accept Ostrel Pad",
         RouteState::Help{"Help me fix it", Helper::wifi}},
        {routeRow(Kind::other, "Launchpad", Live::online), S::done, "Connected", {}},
        {routeRow(Kind::other, "Launchpad", Live::sessionEmpty), S::todo, "Not connected", {}},
        {routeRow(Kind::mac, "Ostrel Pad", Live::online), S::done, "Open on this Mac", {}},
        {routeRow(Kind::mac, "Ostrel Pad", Live::offline), S::todo, "Not open on this Mac", {}},
    };
    for (const auto& c : cases) {
        const auto state = routeState(c.row);
        EXPECT_EQ(state.state, c.state) << c.text;
        EXPECT_EQ(state.text, c.text);
        EXPECT_EQ(state.help, c.help) << c.text;
    }
}

TEST(RoutesPage, NewRoutesAreTickedByTheSetupDoneRules) {
    const auto uncheckedBefore = [](const RouteRow& r) { return r.device == "Old Session"; };
    // A first setup ticks every route not unticked before, offline ones too,
    // in the model's row order, after the names already ticked.
    const std::vector<RouteRow> first{routeRow(Kind::mac, "Ostrel Pad", Live::online), routeRow(Kind::usb, "iPad"),
                                      routeRow(Kind::wifi, "Old Session", Live::online)};
    EXPECT_EQ(newRouteTicks(first, {"Desk"}, false, uncheckedBefore), (Strings{"Desk", "Ostrel Pad", "iPad"}));

    // Run again after setup: only what is online and not in the project.
    const std::vector<RouteRow> again{routeRow(Kind::usb, "iPad Pro", Live::online, false, true),
                                      routeRow(Kind::wifi, "Session 1", Live::online), routeRow(Kind::usb, "iPad")};
    EXPECT_EQ(newRouteTicks(again, {}, true, uncheckedBefore), (Strings{"Session 1"}));

    const std::vector<RouteRow> allTicked{routeRow(Kind::usb, "iPad", Live::online, true),
                                          routeRow(Kind::mac, "Ostrel Pad", Live::offline, true)};
    EXPECT_EQ(newRouteTicks(allTicked, {"iPad", "Ostrel Pad"}, false, uncheckedBefore), std::nullopt);
}

TEST(RoutesPage, KeysFollowLiveStateAndProjectButNotTicks) {
    const std::vector<RouteRow> rows{routeRow(Kind::usb, "iPad"), routeRow(Kind::mac, "Ostrel Pad", Live::online)};
    EXPECT_EQ(routeKeys(rows), (Strings{"usb:iPad|offline|false", "mac:Ostrel Pad|online|false"}));
    auto ticked = rows;
    ticked[0].enabled = true;
    EXPECT_EQ(routeKeys(ticked), routeKeys(rows));
    auto plugged = rows;
    plugged[0].live = Live::online;
    EXPECT_NE(routeKeys(plugged), routeKeys(rows));
    auto installed = rows;
    installed[1].inProject = true;
    EXPECT_NE(routeKeys(installed), routeKeys(rows));
}

TEST(RoutesPage, NoSessionRowOnlyWithoutAWifiRow) {
    EXPECT_TRUE(showsNoSessionRow({}));
    EXPECT_TRUE(showsNoSessionRow({routeRow(Kind::usb, "iPad")}));
    EXPECT_FALSE(showsNoSessionRow({routeRow(Kind::usb, "iPad"), routeRow(Kind::wifi, "Session 1")}));
}

// ---- Help sheets ---------------------------------------------------------------------

TEST(HelpSheets, UsbRowsFollowPluggedIPadsAndTheUsbRoute) {
    const std::string cable = "Use a USB-C cable that carries data, not only power.";
    const struct {
        Strings plugged;
        Live usbLive;
        CheckState first;
        std::string firstDetail;
        CheckState second;
    } cases[] = {
        {{}, Live::offline, CheckState::waiting, cable, CheckState::todo},
        {{"iPad", "iPad mini"},
         Live::pluggedNotEnabled,
         CheckState::done,
         "Found: iPad, iPad mini",
         CheckState::attention},
        {{}, Live::online, CheckState::done, cable, CheckState::done},
    };
    for (const auto& c : cases) {
        const auto sheet = usbHelper(
            c.plugged, {routeRow(Kind::mac, "Ostrel Pad", Live::online), routeRow(Kind::usb, "iPad", c.usbLive)}, true);
        EXPECT_EQ(sheet.title, "Connect the iPad over USB-C");
        ASSERT_EQ(sheet.rows.size(), 2u);
        EXPECT_EQ(sheet.rows[0], (Check{c.first, "Plug the iPad into this Mac and unlock it", c.firstDetail}));
        EXPECT_EQ(sheet.rows[1],
                  (Check{c.second, "Click Enable next to the iPad",
                         "In Audio MIDI Setup → Audio Devices (⌘1), select the iPad and click Enable."}));
    }
    const std::string first =
        "macOS turns this off whenever the cable is unplugged, so click Enable each time you plug the iPad in.";
    EXPECT_EQ(usbHelper({}, {}, true).note, first + " Ostrel Bridge opens Audio MIDI Setup for you when it’s needed.");
    EXPECT_EQ(usbHelper({}, {}, false).note, first);
}

TEST(HelpSheets, WifiRowsFollowTheSessionsAndTheirJoinPolicies) {
    const std::string sameWindow = "In the same window. Ostrel Pad can then join the session from the iPad.";
    const struct {
        std::string name;
        std::vector<MIDIWatch::Source> sources;
        Check first;
        Check second;
    } cases[] = {
        {"no session",
         {{{"Launchpad"}, std::nullopt, std::nullopt}},
         {CheckState::waiting, "Create a session and turn it on",
          "In Audio MIDI Setup → Window → Show MIDI Studio (⌘2), click Network, add a session with + (choose RTP) and "
          "tick it."},
         {CheckState::todo, "Set “Who may connect to me” to Anyone", sameWindow}},
        {"closed to everyone",
         {session({"A"}, 0)},
         {CheckState::done, "Create a session and turn it on", "Found: A"},
         {CheckState::attention, "Set “Who may connect to me” to Anyone",
          "Not yet for “A”: select it in the same window and choose Anyone."}},
        {"one open, one for directory entries",
         {session({"Open"}, 2), session({"Listed"}, 1)},
         {CheckState::done, "Create a session and turn it on", "Found: Open, Listed"},
         {CheckState::attention, "Set “Who may connect to me” to Anyone",
          "Not yet for “Listed”: select it in the same window and choose Anyone."}},
        {"policy unknown",
         {session({"A"}, std::nullopt)},
         {CheckState::done, "Create a session and turn it on", "Found: A"},
         {CheckState::todo, "Set “Who may connect to me” to Anyone", sameWindow}},
        {"open",
         {session({"A"}, 2)},
         {CheckState::done, "Create a session and turn it on", "Found: A"},
         {CheckState::done, "Set “Who may connect to me” to Anyone", sameWindow}},
        {"a closed session without a name is not listed",
         {session({}, 0), session({"A"}, 2)},
         {CheckState::done, "Create a session and turn it on", "Found: A"},
         {CheckState::done, "Set “Who may connect to me” to Anyone", sameWindow}},
    };
    for (const auto& c : cases) {
        const auto sheet = wifiHelper(c.sources);
        ASSERT_EQ(sheet.rows.size(), 2u) << c.name;
        EXPECT_EQ(sheet.rows[0], c.first) << c.name;
        EXPECT_EQ(sheet.rows[1], c.second) << c.name;
    }
    EXPECT_EQ(wifiHelper({}).note,
              "On a shared venue network, Anyone lets any device on it join the session: prefer USB-C or your own "
              "router there.");
}

// ---- Install ---------------------------------------------------------------------------

InstallInput ticked(std::vector<RouteRow> rows) {
    InstallInput input;
    for (auto& r : rows) r.enabled = true;
    input.routeRows = std::move(rows);
    return input;
}

TEST(InstallPage, SubtitleNamesTheTickedConnections) {
    InstallInput input;
    EXPECT_EQ(installPage(input, std::nullopt).subtitle,
              "Mappings tell SoundSwitch what each button in Ostrel Pad does. A backup is saved first; you can "
              "restore it any time from Settings.");
    input.names = "USB-C and this Mac";
    EXPECT_EQ(installPage(input, std::nullopt).subtitle,
              "Mappings tell SoundSwitch what each button in Ostrel Pad does. They’re installed for USB-C and this "
              "Mac. A backup is saved first; you can restore it any time from Settings.");
}

TEST(InstallPage, WarningAndButtonsFollowThePlanSoundSwitchAndTheInstall) {
    const std::string open = "SoundSwitch is open. Installing closes it and opens it again.";
    const std::string working = "Installing closes SoundSwitch and opens it again.";
    const struct {
        std::string name;
        bool needsWrite;
        bool running, busy, restarting;
        std::optional<std::string> progress;
        std::optional<std::string> warningStart;
        std::string main;
        SetupViewModel::ButtonStyle style;
        bool mainEnabled;
        bool closingApproved;
        std::optional<std::string> spinner;
    } cases[] = {
        {"running, needs a write",
         true,
         true,
         false,
         false,
         {},
         open,
         "Close SoundSwitch and install",
         ButtonStyle::primary,
         true,
         true,
         {}},
        {"closed, needs a write", true, false, false, false, {}, {}, "Install", ButtonStyle::primary, true, false, {}},
        {"running, nothing to write",
         false,
         true,
         false,
         false,
         {},
         {},
         "Continue",
         ButtonStyle::primary,
         true,
         false,
         {}},
        {"busy, no progress yet",
         true,
         true,
         true,
         false,
         {},
         working,
         "Install",
         ButtonStyle::prominent,
         false,
         false,
         "Installing…"},
        {"closed by the install", true, false, true, true, "Closing SoundSwitch…", working, "Install",
         ButtonStyle::prominent, false, false, "Closing SoundSwitch…"},
        {"busy with SoundSwitch closed all along",
         true,
         false,
         true,
         false,
         "Installing…",
         {},
         "Install",
         ButtonStyle::prominent,
         false,
         false,
         "Installing…"},
    };
    for (const auto& c : cases) {
        InstallInput input;
        input.soundSwitchRunning = c.running;
        input.busy = c.busy;
        input.restartingSoundSwitch = c.restarting;
        input.progress = c.progress;
        const auto page = installPage(input, plan(c.needsWrite));
        EXPECT_EQ(page.warning.has_value(), c.warningStart.has_value()) << c.name;
        if (page.warning && c.warningStart) {
            EXPECT_TRUE(page.warning->starts_with(*c.warningStart)) << c.name;
        }
        EXPECT_EQ(page.main.title, c.main) << c.name;
        EXPECT_EQ(page.main.style, c.style) << c.name;
        EXPECT_EQ(page.main.enabled, c.mainEnabled) << c.name;
        EXPECT_EQ(page.closingApproved, c.closingApproved) << c.name;
        EXPECT_EQ(page.progress, c.spinner) << c.name;
        EXPECT_EQ(page.backEnabled, !c.busy) << c.name;
        EXPECT_FALSE(page.skip) << c.name;
    }
}

TEST(InstallPage, RowsShowInstallStateAndTheMappingsAnInstallDrops) {
    RouteRow usb = routeRow(Kind::usb, "iPad");
    usb.install = Install::missing;
    RouteRow mac = routeRow(Kind::mac, "Ostrel Pad");
    mac.install = Install::outOfDate;
    RouteRow desk = routeRow(Kind::other, "Desk");
    desk.install = Install::installed;
    RouteRow session = routeRow(Kind::wifi, "Session 1");
    RouteRow unticked = routeRow(Kind::usb, "iPad Pro");
    auto input = ticked({desk, mac, session, usb});
    input.routeRows.push_back(unticked);
    // The device plans hold the names as SoundSwitch stores them: case counts.
    const auto page = installPage(
        input, plan(true, {device("ostrel pad", 5), device("Ostrel Pad", 3), device("iPad", 1), device("Desk")}));
    ASSERT_EQ(page.rows.size(), 4u);
    const struct {
        std::string device;
        std::string_view symbol;
        std::string_view status;
        int64_t dropped;
        std::optional<std::string> note;
    } expected[] = {
        {"iPad", "circle", "Not installed", 1,
         "Replaces or removes 1 mapping made by hand or by an older version. The backup keeps it."},
        {"Session 1", "circle", "Can’t check", 0, {}},
        {"Ostrel Pad", "arrow.triangle.2.circlepath.circle", "Out of date", 3,
         "Replaces or removes 3 mappings made by hand or by an older version. The backup keeps them."},
        {"Desk", "checkmark.circle.fill", "Installed", 0, {}},
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(page.rows[i].row.device, expected[i].device);
        EXPECT_EQ(page.rows[i].symbol, expected[i].symbol) << expected[i].device;
        EXPECT_EQ(page.rows[i].status, expected[i].status) << expected[i].device;
        EXPECT_EQ(page.rows[i].dropped, expected[i].dropped) << expected[i].device;
        EXPECT_EQ(page.rows[i].note, expected[i].note) << expected[i].device;
    }
    EXPECT_EQ(droppedFor(plan(true, {device("IPAD", 2)}), "iPad"), 0);

    // A live state the page doesn't show leaves the page as it was.
    auto online = input;
    for (auto& r : online.routeRows) r.live = RouteRow::Live::online;
    const auto samePlan = plan(true, {device("Ostrel Pad", 3), device("iPad", 1), device("Desk")});
    EXPECT_EQ(installPage(online, samePlan), installPage(input, samePlan));
}

TEST(InstallPage, WithoutAPlanTheErrorOrUncheckableRowsAndSkip) {
    auto input = ticked({routeRow(Kind::usb, "iPad")});
    input.planError = "Can't read the mappings file.";
    auto page = installPage(input, std::nullopt);
    EXPECT_EQ(page.errorRow, (Check{CheckState::attention, "Ostrel Pad’s mappings can’t be installed in this project",
                                    "Can't read the mappings file."}));
    EXPECT_TRUE(page.rows.empty());
    ASSERT_TRUE(page.skip);
    EXPECT_TRUE(page.skip->enabled);
    EXPECT_EQ(page.main, (Button{"Continue", ButtonStyle::primary, false, ButtonAction::next}));

    input.planError.reset();
    page = installPage(input, std::nullopt);
    EXPECT_FALSE(page.errorRow);
    ASSERT_EQ(page.rows.size(), 1u);
    EXPECT_EQ(page.rows[0].status, "Can’t check");
    EXPECT_TRUE(page.skip);
}

TEST(InstallPage, ResultLineOnlyAfterTheInstallReturnedAndSkipAfterAFailure) {
    InstallInput input;
    input.message = std::pair(std::string("Installed for USB-C. A backup was saved first."), false);
    EXPECT_FALSE(installPage(input, plan(false)).result) << "a message not from this page's install";
    input.finished = true;
    auto page = installPage(input, plan(false));
    EXPECT_EQ(page.result, input.message);
    EXPECT_EQ(page.main.title, "Continue");
    EXPECT_FALSE(page.skip);

    input.message = std::pair(std::string("SoundSwitch didn’t close within 30 s."), true);
    page = installPage(input, plan(true));
    EXPECT_EQ(page.result, input.message);
    ASSERT_TRUE(page.skip);
    EXPECT_EQ(page.main.title, "Install");

    input.busy = true;
    EXPECT_FALSE(installPage(input, plan(true)).result) << "not while an install runs";
}

// ---- Connect ---------------------------------------------------------------------------

TEST(ConnectPage, FoundCheck) {
    using A = ConnectAccessory::Action;
    const struct {
        std::string name;
        size_t clients;
        bool library, started, denied;
        Check check;
        std::optional<A> action;
    } cases[] = {
        {"two Pads",
         2,
         true,
         true,
         false,
         {CheckState::done, "Ostrel Pad found this Mac", "Project in sync with 2 Ostrel Pads"},
         {}},
        {"one Pad", 1, true, true, false, {CheckState::done, "Ostrel Pad found this Mac", "Project in sync"}, {}},
        {"nothing read",
         1,
         false,
         true,
         false,
         {CheckState::done, "Ostrel Pad found this Mac", "Nothing to sync yet"},
         {}},
        {"denied",
         0,
         true,
         true,
         true,
         {CheckState::attention, "Ostrel Pad can’t find this Mac",
          "macOS doesn’t let Ostrel Bridge use the local network. USB-C still works, without project sync."},
         A::openLocalNetworkSettings},
        {"waiting", 0, true, true, false, {CheckState::waiting, "Waiting for Ostrel Pad…", std::nullopt}, {}},
        {"never started",
         0,
         true,
         false,
         true,
         {CheckState::attention, "Ostrel Pad can’t find this Mac yet",
          "Ostrel Bridge needs the local network, and macOS asks you first."},
         A::startServer},
    };
    for (const auto& c : cases) {
        ConnectInput in;
        in.clients = c.clients;
        in.libraryRead = c.library;
        in.serverStarted = c.started;
        in.localNetworkDenied = c.denied;
        const auto found = connectPage(in).found;
        EXPECT_EQ(found.check, c.check) << c.name;
        EXPECT_EQ(found.accessory ? std::optional(found.accessory->action) : std::nullopt, c.action) << c.name;
    }
}

TEST(ConnectPage, HintAfterTwentySecondsOnlyWithTheServerOnAndAllowed) {
    const struct {
        size_t clients;
        bool waited, started, denied, hint;
    } cases[] = {
        {0, true, true, false, true}, {0, false, true, false, false}, {0, true, false, false, false},
        {0, true, true, true, false}, {1, true, true, false, false},
    };
    for (const auto& c : cases) {
        ConnectInput in;
        in.clients = c.clients;
        in.waitedLong = c.waited;
        in.serverStarted = c.started;
        in.localNetworkDenied = c.denied;
        EXPECT_EQ(connectPage(in).hint, c.hint) << c.clients << c.waited << c.started << c.denied;
    }
}

TEST(ConnectPage, HeardCheck) {
    using A = ConnectAccessory::Action;
    RouteRow wifi = routeRow(Kind::wifi, "Session 1", Live::online, true, true);
    wifi.install = Install::installed;
    RouteRow other = routeRow(Kind::other, "Desk", Live::online, true);
    other.install = Install::missing;
    RouteRow macUnticked = routeRow(Kind::mac, "Ostrel Pad", Live::online, false, true);
    RouteRow usbOutside = routeRow(Kind::usb, "iPad", Live::online, false, false);
    RouteRow ignoredTickedUnknown = routeRow(Kind::usb, "iPad", Live::online, true);
    ignoredTickedUnknown.ignoredName = "IPAD";
    RouteRow ignoredMissing = ignoredTickedUnknown;
    ignoredMissing.install = Install::missing;
    const std::string ignoreStart = "over USB-C, but SoundSwitch ignores “IPAD”";
    const struct {
        std::string name;
        std::vector<RouteRow> heard;
        bool reached;
        bool planKnown;
        Strings notEnabled;
        Check check;
        std::optional<ConnectAccessory> accessory;
    } cases[] = {
        {"nothing heard, an iPad not enabled",
         {},
         false,
         true,
         {"iPad Air", "iPad"},
         {CheckState::attention, "The Mac doesn’t hear the iPad yet",
          "Your iPad is plugged in, but the Mac hasn’t enabled it. Click Enable next to iPad Air."},
         ConnectAccessory{A::openAudioMIDISetup, "Open Audio MIDI Setup"}},
        {"nothing heard",
         {},
         false,
         true,
         {},
         {CheckState::waiting, "Waiting for the Mac to hear the iPad…",
          "Plug the iPad into this Mac, or connect Ostrel Pad to this Mac’s Wi-Fi session."},
         {}},
        {"Wi-Fi reaches",
         {wifi},
         true,
         true,
         {},
         {CheckState::done, "The Mac hears the iPad", "over Wi-Fi · Session 1"},
         {}},
        {"reaches without a plan",
         {wifi},
         true,
         false,
         {},
         {CheckState::attention, "The Mac hears the iPad",
          "over Wi-Fi · Session 1, but Ostrel Pad’s mappings couldn’t be checked in this project."},
         {}},
        {"other device without mappings",
         {other},
         false,
         true,
         {},
         {CheckState::attention, "The Mac hears Desk",
          "as “Desk”, but SoundSwitch doesn’t have Ostrel Pad’s mappings for it yet."},
         ConnectAccessory{A::install, "Install…", true, "Desk", false}},
        {"Mac in the project, unticked",
         {macUnticked},
         false,
         true,
         {},
         {CheckState::attention, "The Mac hears Ostrel Pad",
          "on this Mac. It isn’t ticked, so Ostrel Bridge doesn’t check its mappings."},
         ConnectAccessory{A::tickAndInstall, "Tick and install…", true, "Ostrel Pad", true}},
        {"unticked, outside the project",
         {usbOutside},
         false,
         true,
         {},
         {CheckState::attention, "The Mac hears the iPad",
          "over USB-C, but SoundSwitch doesn’t have Ostrel Pad’s mappings for it yet."},
         ConnectAccessory{A::install, "Install…", true, "iPad", true}},
        {"ignored, ticked, install state unknown",
         {ignoredTickedUnknown},
         false,
         true,
         {},
         {CheckState::attention, "The Mac hears the iPad",
          ignoreStart + ". In SoundSwitch’s MIDI Devices, right-click it and stop ignoring it."},
         {}},
        {"ignored, ticked, missing",
         {ignoredMissing},
         false,
         true,
         {},
         {CheckState::attention, "The Mac hears the iPad",
          ignoreStart + " and doesn’t have Ostrel Pad’s mappings for it yet. In SoundSwitch’s MIDI Devices, "
                        "right-click it and stop ignoring it, then install."},
         ConnectAccessory{A::install, "Install…", true, "iPad", false}},
    };
    for (const auto& c : cases) {
        ConnectInput in;
        in.heard = c.heard;
        if (c.reached) in.reached = c.heard.front();
        in.planKnown = c.planKnown;
        in.usbIPadsNotEnabled = c.notEnabled;
        const auto heard = connectPage(in).heard;
        EXPECT_EQ(heard.check, c.check) << c.name;
        EXPECT_EQ(heard.accessory, c.accessory) << c.name;
    }
}

TEST(ConnectPage, SoundSwitchCheckAndAllGood) {
    using A = ConnectAccessory::Action;
    const struct {
        std::string name;
        bool needsRestart, restarting, busy, running, installed;
        Check check;
        std::optional<ConnectAccessory> accessory;
    } cases[] = {
        {"after sleep",
         true,
         false,
         false,
         true,
         true,
         {CheckState::attention, "SoundSwitch stopped hearing MIDI",
          "The Mac slept while it was open. Restart it to hear Ostrel Pad again."},
         ConnectAccessory{A::restartSoundSwitch, "Restart SoundSwitch", true}},
        {"restarting",
         true,
         true,
         false,
         true,
         true,
         {CheckState::attention, "SoundSwitch stopped hearing MIDI",
          "The Mac slept while it was open. Restart it to hear Ostrel Pad again."},
         ConnectAccessory{A::restartSoundSwitch, "Restarting…", false}},
        {"open",
         false,
         false,
         false,
         true,
         true,
         {CheckState::done, "SoundSwitch is open", "Project “Club Night”"},
         {}},
        {"closed",
         false,
         false,
         true,
         false,
         true,
         {CheckState::waiting, "Waiting for SoundSwitch to open…", {}},
         ConnectAccessory{A::openSoundSwitch, "Open SoundSwitch", false}},
        {"not installed",
         false,
         false,
         false,
         false,
         false,
         {CheckState::attention, "SoundSwitch isn’t on this Mac",
          "Install SoundSwitch and open it. This step checks again by itself."},
         {}},
    };
    for (const auto& c : cases) {
        ConnectInput in;
        in.soundSwitchNeedsRestart = c.needsRestart;
        in.restartingSoundSwitch = c.restarting;
        in.busy = c.busy;
        in.soundSwitchRunning = c.running;
        in.soundSwitchInstalled = c.installed;
        in.project = "/home/ada/Music/Club Night.ssproj";
        const auto check = connectPage(in).soundSwitch;
        EXPECT_EQ(check.check, c.check) << c.name;
        EXPECT_EQ(check.accessory, c.accessory) << c.name;
    }

    ConnectInput good;
    good.clients = 1;
    good.heard = {routeRow(Kind::usb, "iPad", Live::online, true)};
    good.reached = good.heard.front();
    good.planKnown = true;
    good.soundSwitchRunning = true;
    EXPECT_TRUE(connectPage(good).allGood);
    for (auto spoil : std::vector<std::function<void(ConnectInput&)>>{
             [](ConnectInput& in) { in.clients = 0; }, [](ConnectInput& in) { in.reached.reset(); },
             [](ConnectInput& in) { in.planKnown = false; }, [](ConnectInput& in) { in.soundSwitchRunning = false; },
             [](ConnectInput& in) { in.soundSwitchNeedsRestart = true; }}) {
        ConnectInput in = good;
        spoil(in);
        EXPECT_FALSE(connectPage(in).allGood);
    }
}

}  // namespace
