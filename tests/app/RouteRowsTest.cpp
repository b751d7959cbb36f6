/*
 * Builds a ModelState by hand for each case, derives route rows from it and checks what the other
 * functions conclude from them. Ticked names, plugged iPads, MIDI sources, the plan and the ignore
 * list feed routeRows; its rows then go to reaches, routesInUse and routeStatus together with a
 * state, while activeRoute and heardRoutes take the state alone. Without a plugged iPad an offline
 * USB row is added ahead of sessions and other devices, so many tests find the device they are
 * about at rows[1].
 */
#include "app/RouteRows.h"

#include <gtest/gtest.h>

#include "AppFixtures.h"

namespace {

using namespace Fixtures;
using App::IgnoredDevice;
using App::RouteRow;
using App::RouteRows;
using Kind = RouteRow::Kind;
using Live = RouteRow::Live;
using Install = RouteRow::Install;

// The iPad that isn't plugged in yet still has its USB-C row, so that a first
// setup can tick it before the cable is ever used.
RouteRow placeholder() { return routeRow(Kind::usb, "iPad", Live::offline); }

// An offline placeholder is a row to show, not a route to use: activeRoute and heardRoutes both
// stay empty while it is listed.
TEST(RouteRows, NothingConnectedNothingTickedGivesOnlyTheIPadsUsbRow) {
    ModelState state;
    EXPECT_EQ(App::routeRows(state), RouteRows{placeholder()});
    EXPECT_FALSE(App::activeRoute(state));
    EXPECT_TRUE(App::heardRoutes(state).empty());

    state.devices = {"ipad"};
    EXPECT_EQ(App::routeRows(state), RouteRows{routeRow(Kind::usb, "ipad", Live::offline, true)})
        << "the ticked spelling, as for a plugged iPad";
    state.devices.clear();
    state.pluggedIPads = {"iPad Pro"};
    EXPECT_EQ(App::routeRows(state), RouteRows{routeRow(Kind::usb, "iPad Pro", Live::offline)})
        << "a plugged iPad takes its place";
}

// The this-Mac row comes before the USB placeholder, and its id is the kind and the device name
// joined by a colon.
TEST(RouteRows, OstrelPadOpenOnThisMacGivesOneUntickedMacRow) {
    ModelState state;
    state.midiSources = {source({"Ostrel Pad"})};
    const auto rows = App::routeRows(state);
    ASSERT_EQ(rows, (RouteRows{routeRow(Kind::mac, "Ostrel Pad", Live::online), placeholder()}));
    EXPECT_EQ(rows[0].liveText(), "Ostrel Pad is open on this Mac");
    EXPECT_EQ(rows[0].id(), "mac:Ostrel Pad");
}

// Spelling from the ticked list, deduplication within a kind and across kinds,
// "session" names, the iPad prefix, sessions' join policies and the project's
// records, all in one state.
TEST(RouteRows, WholeListFollowsTheFourStagesInOrder) {
    // Expected order: this Mac, plugged iPads, sessions, ticked names that have no row yet, then
    // unticked names that have none. Names are compared without regard to case, and the ticked
    // spelling wins, so the source "Ostrel Pad" becomes the row "ostrel pad".
    ModelState state;
    state.midiSources = {
        source({"Ostrel Pad"}),
        source({"iPad Pro"}),
        session({"Network Studio", "Studio"}, {"Anna"}, 2),
        source({"Launchpad"}),
        session({"Empty"}, {}, std::nullopt),
        session({"Closed"}, {}, 0),
        session({}, {"Nobody"}, 2),  // a session without names adds no row
    };
    // "IPAD PRO" repeats "iPad Pro" and adds no second row. The rows keep this order, not that of
    // the ticked list, where iPad Air comes before iPad Pro. iPad Air has no MIDI source and is
    // listed as not enabled, which gives it a live state of its own.
    state.pluggedIPads = {"iPad Pro", "IPAD PRO", "iPad Air"};
    state.usbIPadsNotEnabled = {"iPad Air"};
    state.devices = {"ostrel pad", "studio", "iPad Air", "Home session", "ipad mini", "Launchpad", "iPad Pro"};
    // "LAUNCHPAD" and "empty" already have rows under another spelling, so just "Old Session" adds
    // one. The word "Session" in an offline name makes it a Wi-Fi row, as it does for "Home
    // session".
    state.untickedNames = {"LAUNCHPAD", "Old Session", "empty"};
    // The first list gives the install states, the second the names the project knows. Launchpad
    // is only in the second, so its row is marked as in the project but has no install state;
    // studio is only in the first, so the reverse holds.
    state.plan = plan({installedDevice("ostrel pad"), missingDevice("studio"), outOfDateDevice("iPad Air"),
                       missingDevice("Home session")},
                      {"OSTREL PAD", "iPad Air", "Launchpad"});
    // The second entry names the session by its other name, "NETWORK STUDIO", and still hits the
    // studio row. There is one such session, so instance 0 covers it completely.
    state.ignoredDevices = {{"Launchpad", std::nullopt}, {"NETWORK STUDIO", 0}};

    // The session has two names and takes the one that is ticked, "studio", although "Network
    // Studio" comes first. ignoredName keeps the ignore list's spelling rather than the row's.
    RouteRow studio = routeRow(Kind::wifi, "studio", Live::online, true, false, Install::missing);
    studio.peers = std::vector<std::string>{"Anna"};
    studio.admitsAnyone = true;
    studio.ignoredName = "NETWORK STUDIO";
    // A session's empty peer list is still set, unlike the unset peers of a row that is no
    // session. Without a join policy admitsAnyone stays unset too, and the row reads as empty
    // rather than closed.
    RouteRow empty = routeRow(Kind::wifi, "Empty", Live::sessionEmpty);
    empty.peers = std::vector<std::string>{};
    RouteRow closed = routeRow(Kind::wifi, "Closed", Live::closedToOstrelPad);
    closed.peers = std::vector<std::string>{};
    closed.admitsAnyone = false;
    RouteRow launchpad = routeRow(Kind::other, "Launchpad", Live::online, true, true);
    launchpad.ignoredName = "Launchpad";

    const RouteRows expected{
        routeRow(Kind::mac, "ostrel pad", Live::online, true, true, Install::installed),
        routeRow(Kind::usb, "iPad Pro", Live::online, true),
        routeRow(Kind::usb, "iPad Air", Live::pluggedNotEnabled, true, true, Install::outOfDate),
        studio,
        empty,
        closed,
        routeRow(Kind::wifi, "Home session", Live::offline, true, false, Install::missing),
        routeRow(Kind::other, "ipad mini", Live::offline, true),
        launchpad,
        routeRow(Kind::wifi, "Old Session", Live::offline),
    };
    const auto rows = App::routeRows(state);
    EXPECT_EQ(rows, expected);

    // The texts are checked apart from the rows because one live state reads differently by kind:
    // offline is "Session not found" for Wi-Fi and "Not connected" for other devices. The ignore
    // note is appended to whatever the live state says.
    std::vector<std::string> texts;
    for (const auto& r : rows) texts.push_back(r.liveText());
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Ostrel Pad is open on this Mac",
                         "Connected",
                         "Plugged in, not enabled",
                         "Connected: Anna · ignored by SoundSwitch",
                         "Session on, nobody connected",
                         "Ostrel Pad can’t join: “Who may connect to me” isn’t Anyone",
                         "Session not found",
                         "Not connected",
                         "Connected · ignored by SoundSwitch",
                         "Session not found",
                     }));
}

// The unticked "iPad" and the USB placeholder share one row, so three names give three rows, not
// four.
TEST(RouteRows, OfflineRowsReadByKind) {
    ModelState state;
    state.untickedNames = {"Ostrel Pad", "iPad", "Desk"};
    std::vector<std::string> texts;
    for (const auto& r : App::routeRows(state)) texts.push_back(r.liveText());
    EXPECT_EQ(texts, (std::vector<std::string>{"Ostrel Pad isn’t open on this Mac", "Not connected", "Not connected"}));
}

// A connected peer makes the session online even with policy 0, which without peers gives the
// closed state in the whole-list test.
TEST(RouteRows, ConnectedPeersAreJoinedWithCommas) {
    ModelState state;
    state.midiSources = {session({"Studio"}, {"Anna", "Ben"}, 0)};
    const auto rows = App::routeRows(state);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].live, Live::online);
    EXPECT_EQ(rows[1].liveText(), "Connected: Anna, Ben");
}

TEST(RouteRows, PlanEntryDecidesInstallState) {
    struct Case {
        MappingInstaller::DevicePlan device;
        std::optional<Install> expected;
    };
    // Existing is not enough to count as installed: with no right mapping the record still reads
    // as missing.
    MappingInstaller::DevicePlan emptyRecord = missingDevice("Desk");
    emptyRecord.exists = true;  // a record of that name without a single right mapping
    // Starts from a fully installed device, so the dropped mapping alone turns the state into out
    // of date.
    MappingInstaller::DevicePlan droppedOnly = installedDevice("Desk");
    droppedOnly.dropped = {"note 1 ch 1 → something else"};
    const std::vector<Case> cases{
        {missingDevice("Desk"), Install::missing},
        {emptyRecord, Install::missing},
        {installedDevice("Desk"), Install::installed},
        {outOfDateDevice("Desk"), Install::outOfDate},
        {droppedOnly, Install::outOfDate},
        {missingDevice("desk"), std::nullopt},  // the plan is matched exactly
    };
    // The ticked device is "Desk" in each case, so the plan entry "desk" finds no row and leaves
    // the install state unset, though elsewhere names match without regard to case.
    for (const auto& c : cases) {
        ModelState state;
        state.devices = {"Desk"};
        state.plan = plan({c.device}, {});
        const auto rows = App::routeRows(state);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1].install, c.expected) << c.device.name;
    }
}

// An entry without an instance number ignores the whole device. Numbered entries count only
// together, when they cover 0 up to the number of sources less one; a device with no source counts
// as one instance.
TEST(RouteRows, IgnoreListInstancesMustCoverEveryPresentDevice) {
    struct Case {
        std::vector<IgnoredDevice> ignored;
        int sources;
        std::optional<std::string> expected;
    };
    // With two sources, instances 0 and 1 are needed, in any order: {0} leaves the second one
    // heard, {1, 0} covers both. With one source {1} misses, as that source is instance 0.
    const std::vector<Case> cases{
        {{{"IPAD", std::nullopt}}, 2, "IPAD"},               // the whole device, as the list spells it
        {{{"iPad", 0}}, 2, std::nullopt},                    // one of two instances
        {{{"iPad", 1}, {"iPad", 0}}, 2, "iPad"},             // both instances
        {{{"iPad", 1}}, 1, std::nullopt},                    // counted from 0
        {{{"iPad", 0}}, 0, "iPad"},                          // offline: one instance
        {{{"iPad", 0}, {"iPad", std::nullopt}}, 3, "iPad"},  // a whole entry wins
        {{{"Other", std::nullopt}}, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        ModelState state;
        // Being plugged in gives the iPad its row even with no source, so rows[0] exists in the
        // offline case and no placeholder is added.
        state.pluggedIPads = {"iPad"};
        for (int i = 0; i < c.sources; ++i) state.midiSources.push_back(source({"iPad"}));
        state.ignoredDevices = c.ignored;
        const auto rows = App::routeRows(state);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].ignoredName, c.expected) << c.sources << " sources";
    }
}

TEST(RouteRows, ReadyNeedsOnlineTickedNotIgnoredAndMappings) {
    ModelState state;
    state.devices = {"Desk"};
    state.midiSources = {source({"Desk"})};
    // The rows are derived again for each check, since their install and ignore fields come from
    // the state at the time of the call.
    EXPECT_TRUE(App::reaches(state, App::routeRows(state)[1])) << "no plan: no install state needed";

    state.plan = plan({}, {});
    EXPECT_FALSE(App::reaches(state, App::routeRows(state)[1])) << "a plan without the device";

    // Out-of-date mappings still reach the device; missing ones do not.
    state.plan = plan({outOfDateDevice("Desk")}, {"Desk"});
    EXPECT_TRUE(App::reaches(state, App::routeRows(state)[1]));
    state.plan = plan({missingDevice("Desk")}, {});
    EXPECT_FALSE(App::reaches(state, App::routeRows(state)[1]));

    state.plan = plan({installedDevice("Desk")}, {"Desk"});
    // The mappings are installed here, so the ignore entry is the one thing that makes the answer
    // false.
    state.ignoredDevices = {{"Desk", std::nullopt}};
    EXPECT_FALSE(App::reaches(state, App::routeRows(state)[1]));
}

// A ready this-Mac row and a ready USB row.
ModelState macAndUSB() {
    // Both devices are ticked, online, installed and known to the project, so a test can change
    // one condition and see its effect alone.
    ModelState state;
    state.devices = {"Ostrel Pad", "iPad"};
    state.pluggedIPads = {"iPad"};
    state.midiSources = {source({"Ostrel Pad"}), source({"iPad"})};
    state.plan = plan({installedDevice("Ostrel Pad"), installedDevice("iPad")}, {"Ostrel Pad", "iPad"});
    return state;
}

TEST(RouteRows, HellosChooseTheRoutesInUse) {
    ModelState state = macAndUSB();
    // The empty row makes a missing route show up as a failed comparison of ids instead of an
    // access to an empty optional.
    auto active = [&] { return App::activeRoute(state).value_or(RouteRow{}).id(); };
    EXPECT_EQ(active(), "usb:iPad") << "no Pad: USB-C ranks first";

    state.server.clients = {pad(1, "mac")};
    EXPECT_EQ(active(), "mac:Ostrel Pad");

    // "none", no route at all and "Mac" with a capital all count as naming no route. routesInUse
    // then returns no value, and activeRoute falls back to its ranking.
    state.server.clients = {pad(1, "none"), pad(2), pad(3, "Mac")};
    const auto rows = App::routeRows(state);
    EXPECT_FALSE(App::routesInUse(state, rows)) << "no hello names a route";
    EXPECT_EQ(active(), "usb:iPad");

    // An empty list differs from no value: the Pad did name a route, so activeRoute does not fall
    // back to USB-C although that row is ready.
    state.server.clients = {pad(1, "wifi", "Anna")};
    EXPECT_EQ(App::routesInUse(state, rows), RouteRows{}) << "named, but no Wi-Fi route";
    EXPECT_FALSE(App::activeRoute(state));
}

TEST(RouteRows, USBHelloWithTwoDevicesFallsBackToEveryOnlineUSBRow) {
    ModelState state;
    state.devices = {"iPad", "iPad Air"};
    state.pluggedIPads = {"iPad", "iPad Air"};
    state.midiSources = {source({"iPad"}), source({"iPad"}), source({"iPad Air"})};
    state.server.clients = {pad(1, "usb")};
    const auto rows = App::routeRows(state);
    ASSERT_EQ(rows.size(), 2u);
    // A count is given when a name has several sources: two for "iPad" give 2, the single "iPad
    // Air" leaves it unset.
    EXPECT_EQ(App::routeStatus(state, rows[0]).devices, 2);
    EXPECT_EQ(App::routeStatus(state, rows[1]).devices, std::nullopt);
    EXPECT_EQ(App::routesInUse(state, rows), rows);

    state.midiSources = {source({"iPad"})};
    state.pluggedIPads = {"iPad"};
    state.devices = {"iPad"};
    const auto one = App::routeRows(state);
    EXPECT_EQ(App::routesInUse(state, one), one) << "a single device matches by index";
}

// The peer name is matched without regard to case. Sessions keep the order of the MIDI sources, so
// the rows are the placeholder, Booth and Studio, and rows[2] is the session that lists Anna.
TEST(RouteRows, WifiHelloMatchesTheSessionListingItsName) {
    ModelState state;
    state.devices = {"Studio", "Booth"};
    state.midiSources = {session({"Booth"}, {"Carl"}, 2), session({"Studio"}, {"Anna"}, 2)};
    state.server.clients = {pad(1, "wifi", "ANNA")};
    const auto rows = App::routeRows(state);
    ASSERT_EQ(App::routesInUse(state, rows), RouteRows{rows[2]});
    EXPECT_EQ(App::activeRoute(state)->device, "Studio");
}

TEST(RouteRows, HeardRoutesAreOnlineRowsInKindOrder) {
    ModelState state = macAndUSB();
    // No Pad has said hello yet. The iPad is online but left out, while Desk, just as unticked, is
    // heard because the project doesn't know it.
    state.devices = {"Ostrel Pad"};                 // the iPad is unticked but in the project
    state.midiSources.push_back(source({"Desk"}));  // unticked, not in the project
    state.untickedNames = {"Desk"};
    std::vector<std::string> ids;
    for (const auto& r : App::heardRoutes(state)) ids.push_back(r.id());
    EXPECT_EQ(ids, (std::vector<std::string>{"mac:Ostrel Pad", "other:Desk"}));

    state = macAndUSB();
    // With hellos the named routes are heard, USB-C before this Mac although the Mac hello comes
    // first. The Pad that names none takes nothing away.
    state.server.clients = {pad(1, "mac"), pad(2, "usb"), pad(3, "none")};
    ids.clear();
    for (const auto& r : App::heardRoutes(state)) ids.push_back(r.id());
    EXPECT_EQ(ids, (std::vector<std::string>{"usb:iPad", "mac:Ostrel Pad"}));
}

TEST(RouteRows, RouteStatusCarriesTheWireForm) {
    ModelState state;
    state.devices = {"Studio"};
    state.midiSources = {session({"Studio"}, {"Anna"}, 1), source({"Desk"}), source({"Known"})};
    state.untickedNames = {"Desk", "Known"};
    state.ignoredDevices = {{"Desk", std::nullopt}};
    state.plan = plan({missingDevice("Studio")}, {"Known"});
    const auto rows = App::routeRows(state);
    ASSERT_EQ(rows.size(), 4u);

    // Anna's connection keeps the row online although policy 1 doesn't admit Ostrel Pad. A device
    // that isn't ignored leaves the ignored field unset instead of false.
    BridgeStatus::RouteStatus studio = App::routeStatus(state, rows[1]);
    EXPECT_EQ(studio.kind, "wifi");
    EXPECT_EQ(studio.device, "Studio");
    EXPECT_TRUE(studio.online);
    EXPECT_EQ(studio.installed, "missing");
    EXPECT_EQ(studio.peers, std::vector<std::string>{"Anna"});
    EXPECT_EQ(studio.admitsOstrelPad, false);
    EXPECT_EQ(studio.ignored, std::nullopt);

    BridgeStatus::RouteStatus desk = App::routeStatus(state, rows[2]);
    EXPECT_EQ(desk.installed, "missing") << "unticked and unknown to the project";
    EXPECT_EQ(desk.ignored, true);
    EXPECT_EQ(App::routeStatus(state, rows[3]).installed, "unknown") << "unticked, in the project";

    // The row is the one derived before the reset, so the change from "missing" to "unknown" comes
    // from the plan routeStatus reads in the state.
    state.plan.reset();
    EXPECT_EQ(App::routeStatus(state, rows[2]).installed, "unknown") << "no plan";
}

// Trimming also takes the no-break space and the em space, and names left empty are dropped. The
// two ways of encoding "Café" count as one name, while "Pad" and "pad" stay two because case
// matters here.
TEST(RouteRows, SetDevicesTrimsSpacesAndTabsKeepsLineBreaksAndDropsDuplicates) {
    const std::vector<std::string> given{
        " Pad\t", "Pad", "", " \t ", "\u00A0Wide\u2003", "Line\n", "Cafe\u0301", "Café", "pad",
    };
    EXPECT_EQ(App::cleanedDevices(given), (std::vector<std::string>{"Pad", "Wide", "Line\n", "Café", "pad"}));
}

TEST(RouteRows, TickingAndUntickingKeepTheUsersChoice) {
    ModelState state;
    state.devices = {"Pad", "Desk"};
    state.untickedNames = {"STUDIO"};
    state.untickedRoutes = {"studio"};

    // Ticking appends the name and clears both unticked records, whatever their case.
    auto ticked = App::routeChoice(state, "Studio", true);
    EXPECT_EQ(ticked.devices, (std::vector<std::string>{"Pad", "Desk", "Studio"}));
    EXPECT_TRUE(ticked.untickedNames.empty());
    EXPECT_TRUE(ticked.untickedRoutes.empty());

    EXPECT_EQ(App::routeChoice(state, "Pad", true).devices, state.devices) << "already ticked";

    // The state still holds just Pad and Desk, as routeChoice returns new lists and leaves storing
    // them to the caller. The name is remembered as spelled, the route in lower case.
    auto unticked = App::routeChoice(state, "Pad", false);
    EXPECT_EQ(unticked.devices, std::vector<std::string>{"Desk"});
    EXPECT_EQ(unticked.untickedNames, (std::vector<std::string>{"STUDIO", "Pad"}));
    EXPECT_EQ(unticked.untickedRoutes, (std::set<std::string>{"pad", "studio"}));
    EXPECT_EQ(App::routeChoice(state, "pad", false).devices, state.devices) << "exact spelling only";

    state.devices = unticked.devices;
    state.untickedNames = unticked.untickedNames;
    state.untickedRoutes = unticked.untickedRoutes;
    const auto rows = App::routeRows(state);
    const auto padRow = std::find_if(rows.begin(), rows.end(), [](const RouteRow& r) { return r.device == "Pad"; });
    ASSERT_NE(padRow, rows.end()) << "an unticked name keeps its row for the run";
    EXPECT_FALSE(padRow->enabled);
    // The row "Pad" is found through the lower-case entry "pad".
    EXPECT_TRUE(App::wasUnticked(state, *padRow));
}

TEST(RouteRows, ListingRoutesInUseTicksConnectedUnknownRoutes) {
    ModelState state;
    state.devices = {"Pad"};
    state.pluggedIPads = {"iPad", "iPad Old", "iPad Known", "iPad Asleep"};
    state.midiSources = {source({"Ostrel Pad"}), source({"iPad"}), source({"iPad Old"}), source({"iPad Known"})};
    state.untickedRoutes = {"ipad old"};
    state.plan = plan({}, {"IPAD KNOWN"});
    // Ostrel Pad and iPad are added after the ticked names. iPad Old was unticked by the user, the
    // project knows iPad Known under another case, and iPad Asleep has no MIDI source.
    EXPECT_EQ(App::devicesWithRoutesInUse(state), (std::vector<std::string>{"Pad", "Ostrel Pad", "iPad"}));

    state.midiSources = {source({"iPad Old"}), source({"iPad Known"})};
    // With nothing to add the result is no value, not a copy of the ticked list.
    EXPECT_EQ(App::devicesWithRoutesInUse(state), std::nullopt);
}

}  // namespace
