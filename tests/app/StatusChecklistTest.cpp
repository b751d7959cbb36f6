/*
 * Pins the wording of the status sentence and the checklist, and the rules that choose between
 * their cases. Most tests take the healthy state from readyOverUSB(), change a few fields and ask
 * App::status or App::checklist again. The results are computed from the ModelState passed in, so
 * a change made for one step stays in force for the next until the state is rebuilt. The line
 * order matters too: several tests reach a line by front(), [1] or back().
 */
#include "app/StatusChecklist.h"

#include <gtest/gtest.h>

#include "AppFixtures.h"
#include "app/RouteRows.h"
#include "app/StatusPush.h"

namespace {

using namespace Fixtures;
using App::CheckItem;
using App::RouteRow;
using App::Status;
using Items = std::vector<CheckItem>;
using Action = App::Problem::Action;

// Builds a row that is online, enabled and installed, so that only the kind and the device name
// vary between the ready sentences.
RouteRow readyRow(RouteRow::Kind kind, std::string device) {
    RouteRow r;
    r.kind = kind;
    r.device = std::move(device);
    r.live = RouteRow::Live::online;
    r.enabled = true;
    r.install = RouteRow::Install::installed;
    return r;
}

TEST(StatusSentence, ByCaseAndRouteKind) {
    using Kind = RouteRow::Kind;
    // The USB-C and Wi-Fi sentences say "the iPad" whatever the row's device is called: the Wi-Fi
    // row is named "Studio", yet that name doesn't appear. The mac and other kinds do name their
    // device.
    const std::vector<std::pair<Status, std::string>> cases{
        {Status::ready(readyRow(Kind::mac, "Ostrel Pad")), "Ready — Ostrel Pad on this Mac reaches SoundSwitch"},
        {Status::ready(readyRow(Kind::usb, "iPad")), "Ready — the iPad is connected over USB-C"},
        {Status::ready(readyRow(Kind::wifi, "Studio")), "Ready — the iPad is connected over Wi-Fi"},
        {Status::ready(readyRow(Kind::other, "Studio")), "Ready — Studio reaches SoundSwitch"},
        {Status::cantReach(), "Ostrel Pad can’t reach SoundSwitch"},
        {Status::soundSwitchClosed(), "SoundSwitch isn’t open"},
        {Status::waiting(), "Waiting for Ostrel Pad"},
    };
    for (const auto& [status, sentence] : cases) EXPECT_EQ(status.sentence(), sentence);
}

TEST(Status, FirstMatchWins) {
    ModelState state = readyOverUSB();
    // Status compares by value, row included, so the ready status must carry the first route row
    // and not just be of the ready case.
    EXPECT_EQ(App::status(state), Status::ready(App::routeRows(state)[0]));

    // Stays false for the next step, where both conditions then hold and the result shows which
    // one is asked first.
    state.soundSwitchRunning = false;
    EXPECT_EQ(App::status(state), Status::soundSwitchClosed());
    state.soundSwitchNeedsRestart = true;  // a blocking card beats a closed SoundSwitch
    EXPECT_EQ(App::status(state), Status::cantReach());

    // Rebuilt, because the two SoundSwitch flags set above would win before the waiting case is
    // reached.
    state = readyOverUSB();
    state.server.clients = {pad(1, "mac")};  // the Pad uses a route that is not there
    EXPECT_EQ(App::status(state), Status::waiting());
}

// Guards against results that depend on anything but the arguments. A time stamped inside
// bridgeStatus, for example, would make the two values differ.
TEST(Status, BuiltTwiceFromOneStateIsEqual) {
    ModelState state = readyOverUSB();
    state.midiSources.push_back(session({"Studio"}, {"Anna"}, 2));
    state.server.clients = {pad(1, "usb"), pad(2, "wifi", "Anna")};
    EXPECT_EQ(App::status(state), App::status(state));
    const auto launched = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));
    EXPECT_EQ(App::bridgeStatus(state, launched, "1.0"), App::bridgeStatus(state, launched, "1.0"));
}

TEST(Checklist, HealthyStateListsWhatWorks) {
    ModelState state = readyOverUSB();
    state.server.library = SoundSwitchLibrary{};
    state.server.library->project = "Friday Club";
    // Two Pads share the USB route and the third names no route. The route gets a single line,
    // while the sync line counts all 3 Pads.
    state.server.clients = {pad(1, "usb"), pad(2, "usb"), pad(3)};
    EXPECT_EQ(App::checklist(state),
              (Items{
                  {"soundswitch", "SoundSwitch", "project", "Friday Club", true, std::nullopt},
                  {"controls", "Ostrel Pad’s mappings", "installed for USB-C", std::nullopt, true, std::nullopt},
                  {"route:usb:iPad", "iPad", "connected over USB-C", std::nullopt, true, std::nullopt},
                  {"names", "Project sync", "in sync with 3 Ostrel Pads", std::nullopt, true, std::nullopt},
              }));
}

TEST(Checklist, SoundSwitchLine) {
    ModelState state = readyOverUSB();
    // The name shown is the last path component without its extension, and the trailing slash must
    // not make it empty: "…/Club.ssproj/" gives "Club".
    state.project = "/Users/dj/SoundSwitch/Club.ssproj/";
    // Captures the state by reference, so each call sees the changes made since. It returns a copy
    // of the item, as the list itself is gone after the call.
    auto first = [&] { return App::checklist(state).front(); };
    EXPECT_EQ(first(), (CheckItem{"soundswitch", "SoundSwitch", "project", "Club", true, std::nullopt}));

    state.soundSwitchRunning = false;
    EXPECT_EQ(first(), (CheckItem{"soundswitch", "SoundSwitch", "not open", std::nullopt, false,
                                  CheckItem::Button{"Open", Action::openSoundSwitch}}));
    // SoundSwitch is still not running here, so this also shows that "not on this Mac" is chosen
    // before "not open". The button goes, as there is nothing to open.
    state.soundSwitchInstalled = false;
    EXPECT_EQ(first(), (CheckItem{"soundswitch", "SoundSwitch", "not on this Mac", std::nullopt, false, std::nullopt}));

    // Without a project and a plan, these three lines are left out altogether rather than shown as
    // not done.
    state.project.reset();
    state.plan.reset();
    for (const auto& item : App::checklist(state)) {
        EXPECT_NE(item.id, "soundswitch");
        EXPECT_NE(item.id, "controls");
        EXPECT_NE(item.id, "names");
    }
}

TEST(Checklist, MappingsLineGivesWayToItsCard) {
    ModelState state = readyOverUSB();
    // A plan without devices keeps the line, but as not done.
    state.plan = plan({}, {"iPad"});
    EXPECT_EQ(App::checklist(state)[1], (CheckItem{"controls", "Ostrel Pad’s mappings", "no connection ticked",
                                                   std::nullopt, false, std::nullopt}));
    // One device with missing mappings is enough to take the line out of the list.
    state.plan = plan({missingDevice("iPad")}, {});
    for (const auto& item : App::checklist(state)) EXPECT_NE(item.id, "controls");
}

TEST(Checklist, RouteLines) {
    ModelState state = readyOverUSB();
    state.devices = {"iPad", "Ostrel Pad", "Desk"};
    state.midiSources = {source({"iPad"}), source({"Ostrel Pad"}), source({"Desk"})};
    state.plan = plan({installedDevice("iPad"), installedDevice("Ostrel Pad"), missingDevice("Desk")},
                      {"iPad", "Ostrel Pad"}, true);
    // The prefix "route" matches both the "route:kind:device" ids of connected routes and the bare
    // "route" of the "not connected" line.
    auto routeLines = [&] {
        Items lines;
        for (const auto& item : App::checklist(state))
            if (item.id.starts_with("route")) lines.push_back(item);
        return lines;
    };
    const CheckItem usb{"route:usb:iPad", "iPad", "connected over USB-C", std::nullopt, true, std::nullopt};
    const CheckItem mac{"route:mac:Ostrel Pad", "Ostrel Pad", "open on this Mac", std::nullopt, true, std::nullopt};
    EXPECT_EQ(routeLines(), Items{usb}) << "no Pad: the active route alone";

    // Two Pads on the same USB route, one on this Mac, one on the unmapped Desk.
    state.server.clients = {pad(1, "mac"), pad(2, "usb"), pad(3, "usb")};
    // The mac row comes first although the sources list the iPad first. Pads 2 and 3 share one
    // line, and Desk gets none, as its mappings are missing.
    EXPECT_EQ(routeLines(), (Items{mac, usb}));

    state.plan.reset();  // no install state counts as ready only without a plan
    state.devices = {"Desk"};
    state.server.clients = {};
    state.pluggedIPads = {};
    state.midiSources = {source({"Desk"})};
    EXPECT_EQ(routeLines(), (Items{{"route:other:Desk", "Desk", "connected", std::nullopt, true, std::nullopt}}));

    const CheckItem notConnected{"route", "iPad", "not connected", std::nullopt, false, std::nullopt};
    // Desk is still a chosen device, but with no source online the single fallback line takes the
    // place of the route lines.
    state.midiSources = {};
    EXPECT_EQ(routeLines(), Items{notConnected});
    state.pluggedIPads = {"iPad"};
    state.usbIPadsNotEnabled = {"iPad"};
    EXPECT_EQ(routeLines(), Items{}) << "the USB card speaks";
    state.usbIPadsNotEnabled = {};
    // An ignored device gets no line of its own, yet its being online is enough to hold back "not
    // connected".
    state.midiSources = {source({"Launchpad"})};
    state.devices = {"Launchpad"};
    state.ignoredDevices = {{"Launchpad", std::nullopt}};
    EXPECT_EQ(routeLines(), Items{}) << "something is online, though nothing reaches";
}

TEST(Checklist, ProjectSyncLine) {
    struct Case {
        bool library;
        int pads;
        std::string detail;
        bool done;
    };
    // A library that was not read wins over connected Pads, as the first case has 2 of them. The
    // count appears only from the second Pad on.
    const std::vector<Case> cases{
        {false, 2, "not read yet", false},
        {true, 0, "waiting for Ostrel Pad", false},
        {true, 1, "in sync with Ostrel Pad", true},
        {true, 3, "in sync with 3 Ostrel Pads", true},
    };
    for (const auto& c : cases) {
        // A fresh state for each case, as the Pads are appended and would otherwise add up.
        ModelState state = readyOverUSB();
        if (c.library) state.server.library = SoundSwitchLibrary{};
        for (int i = 1; i <= c.pads; ++i) state.server.clients.push_back(pad(i));
        EXPECT_EQ(App::checklist(state).back(),
                  (CheckItem{"names", "Project sync", c.detail, std::nullopt, c.done, std::nullopt}));
    }
    ModelState state = readyOverUSB();
    state.serverStarted = false;
    // back() needs a list that isn't empty, so some other line has to remain here.
    EXPECT_NE(App::checklist(state).back().id, "names") << "the local-network card speaks";
}

TEST(PlanSummaries, PendingMappingsAndUpToDate) {
    // With no plan nothing is pending, but that doesn't count as up to date: the two answers are
    // not opposites.
    ModelState state;
    EXPECT_EQ(App::pendingMappings(state), 0);
    EXPECT_FALSE(App::mappingsUpToDate(state));
    MappingInstaller::DevicePlan dropped = outOfDateDevice("Desk");  // 11 to change, 2 dropped
    dropped.dropped = {"a", "b"};
    state.plan = plan({missingDevice("iPad"), dropped, installedDevice("Pad")}, {}, true);
    // The missing device brings 311, the outdated one 11 + 2 = 13 since dropped mappings count
    // too, and the installed one 0: 324 in all.
    EXPECT_EQ(App::pendingMappings(state), 311 + 13);
    EXPECT_FALSE(App::mappingsUpToDate(state));
    state.plan = plan({installedDevice("Pad")}, {"Pad"});
    EXPECT_TRUE(App::mappingsUpToDate(state));
}

}  // namespace
