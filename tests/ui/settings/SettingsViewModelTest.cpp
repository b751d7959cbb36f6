/*
 * Checks the functions that turn settings state into what the window shows: button states,
 * confirmation texts, table rows, dates and log changes. Each test builds plain values, passes
 * them straight in and compares the returned text, flags or struct, so no test relies on another
 * having run first. Most tests walk a table of cases, in which the order of precedence between
 * competing states is the point. Anything that depends on time gets an explicit context of current
 * time, locale and time zone, so results don't change with the machine or the day.
 */
#include "ui/settings/SettingsViewModel.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace SettingsViewModel;
using namespace std::chrono;
using Kind = RouteRow::Kind;
using Live = RouteRow::Live;
using Install = RouteRow::Install;

// 2026-12-17 14:04:05 UTC, a Thursday.
const DateTexts::Date noon = sys_days{year{2026} / 12 / 17} + 14h + 4min + 5s;
// The current time here equals the fixed date above, so a backup made at that date is zero seconds
// old and falls on today.
const DateTexts::Context utcUS{noon, "en_US", "UTC"};

// Builds the smallest plan the tests need. Each count adds one device with that many dropped
// mappings, and a count of 0 still adds a device, with an empty list. With needsWrite false,
// newMappingData stays unset, which the install button reports as "Up to date".
Plan planWith(bool needsWrite, std::vector<std::size_t> droppedPerDevice = {}) {
    Plan plan;
    if (needsWrite) plan.newMappingData = std::vector<std::uint8_t>{1};
    for (std::size_t count : droppedPerDevice) {
        MappingInstaller::DevicePlan device;
        // The same text is repeated count times, since the tests that use it look at how many
        // entries there are and not at what they say.
        device.dropped.assign(count, "note 60 ch16 → TapBPM");
        plan.devices.push_back(device);
    }
    return plan;
}

// The folder name becomes the last part of the path, while project and date are passed separately.
// A test can therefore give a folder name such as "Club 1" that doesn't agree with the date.
Backup backup(std::string project, DateTexts::Date date, std::string folder) {
    return {"/backups/" + folder, std::move(project), date, std::nullopt};
}

// The plan decides before the activity flags do. Without a plan, or with nothing to write, the
// button is disabled and looks the same whether or not work is running. Only a plan that needs
// writing reacts to busy or restarting: it keeps the "Install" label, is disabled and sets the
// third value.
TEST(SettingsViewModel, InstallButtonFollowsPlanAndWrites) {
    struct Case {
        std::optional<Plan> plan;
        bool busy, restarting;
        InstallButton expected;
    };
    const std::vector<Case> cases{
        {std::nullopt, false, false, {"Install", false}},
        {std::nullopt, true, false, {"Install", false}},
        {planWith(true), false, false, {"Install", true}},
        {planWith(true), true, false, {"Install", false, true}},
        {planWith(true), false, true, {"Install", false, true}},
        {planWith(false), false, false, {"Up to date", false}},
        {planWith(false), true, true, {"Up to date", false}},
    };
    // EXPECT_EQ carries on after a failure, so one run reports every wrong row. The streamed flags
    // print as digits that identify the row: 110 means a plan is present, busy is set and
    // restarting is not.
    for (const auto& c : cases)
        EXPECT_EQ(installButton(c.plan, c.busy, c.restarting), c.expected)
            << c.plan.has_value() << c.busy << c.restarting;
}

// The question is asked when SoundSwitch has to close or at least one mapping is dropped. The
// message is put together from up to three sentences in a fixed order: the closing, the dropped
// count, the backup. Title, button and message are filled in even when ask is false.
TEST(SettingsViewModel, InstallConfirmationStatesTheConsequences) {
    // Ends in a space because the next sentence is appended directly to it.
    const std::string closing =
        "To install them, SoundSwitch is closed for a few seconds, so it stops controlling your fixtures until it "
        "reopens. ";
    struct Case {
        bool closes;
        std::int64_t dropped;
        bool ask;
        std::string button;
        std::string message;
    };
    // Counts of 1 and 3 cover the singular "mapping" and the plural "mappings". A count of 0
    // leaves that sentence out altogether.
    const std::vector<Case> cases{
        {false, 0, false, "Install", "A backup is saved first."},
        {false, 1, true, "Install",
         "It replaces or removes 1 mapping made by hand or by an older version. A backup is saved first."},
        {false, 3, true, "Install",
         "It replaces or removes 3 mappings made by hand or by an older version. A backup is saved first."},
        {true, 0, true, "Close SoundSwitch and Install", closing + "A backup is saved first."},
        {true, 12, true, "Close SoundSwitch and Install",
         closing + "It replaces or removes 12 mappings made by hand or by an older version. A backup is saved first."},
    };
    for (const auto& c : cases) {
        const Confirmation confirmation = installConfirmation(c.closes, c.dropped);
        EXPECT_EQ(confirmation.ask, c.ask) << c.closes << c.dropped;
        EXPECT_EQ(confirmation.title, "Install Ostrel Pad’s mappings?");
        EXPECT_EQ(confirmation.button, c.button);
        EXPECT_EQ(confirmation.message, c.message);
    }
    // Summed over every device of the plan.
    EXPECT_EQ(dropped(planWith(true, {2, 0, 5})), 7);
    // A missing plan counts as nothing dropped, so callers can pass the optional on without
    // checking it first.
    EXPECT_EQ(dropped(std::nullopt), 0);
}

// Unlike an install, a restore asks in both cases. Closing changes the button label and puts its
// sentence in front of the one about the backup.
TEST(SettingsViewModel, RestoreConfirmationNamesTheClosingOnlyWhenItCloses) {
    EXPECT_EQ(restoreConfirmation(true),
              (Confirmation{true, "Restore this backup?", "Close SoundSwitch and Restore",
                            "To restore it, SoundSwitch is closed for a few seconds, so it stops controlling your "
                            "fixtures until it reopens. What’s there now is backed up first."}));
    EXPECT_EQ(restoreConfirmation(false),
              (Confirmation{true, "Restore this backup?", "Restore", "What’s there now is backed up first."}));
}

// A backup belongs to the open project when its project name equals the file name without
// extension: "Club" matches /music/Club.ssproj and "Bar" does not. With no project open, each
// backup counts as another project's.
TEST(SettingsViewModel, BackupRowsRestoreOnlyTheOpenProjectsWhenIdle) {
    const std::filesystem::path project = "/music/Club.ssproj";
    const Backup mine = backup("Club", noon, "Club 2026-12-17 14.04.05");
    const Backup other = backup("Bar", noon, "Bar 2026-12-17 14.04.05");
    struct Case {
        // Points at the two local backups above, which outlive the table.
        const Backup* backup;
        std::optional<std::filesystem::path> project;
        bool busy, restarting;
        std::string text;
        bool enabled;
        // Defaults to false, so only the rows that expect a waiting state have to spell it out.
        bool waits = false;
    };
    // Work in progress marks a row as waiting only if it could otherwise be restored. The "Bar"
    // row stays plainly disabled while busy, because the end of that work would not enable it.
    const std::vector<Case> cases{
        {&mine, project, false, false, "Club", true},
        {&mine, project, true, false, "Club", false, true},
        {&mine, project, false, true, "Club", false, true},
        {&other, project, false, false, "Bar · another project", false},
        {&other, project, true, false, "Bar · another project", false},
        {&mine, std::nullopt, false, false, "Club · another project", false},
    };
    for (const auto& c : cases) {
        const BackupRow row = backupRow(*c.backup, c.project, c.busy, c.restarting, utcUS);
        EXPECT_EQ(row.project, c.text);
        EXPECT_EQ(row.restoreEnabled, c.enabled) << c.text << c.busy << c.restarting;
        EXPECT_EQ(row.busy, c.waits) << c.text << c.busy << c.restarting;
        // The escape is a narrow no-break space, which looks like an ordinary space but doesn't
        // compare equal to one. It takes exactly four hex digits, so the "PM" after it remains
        // text.
        EXPECT_EQ(row.date, "Dec 17, 2026, 2:04\u202FPM");
        // Told apart from a backup of the same minute.
        EXPECT_EQ(row.description, "Dec 17, 2026, 2:04:05\u202FPM · " + c.text);
    }
}

// A given project narrows the search to its own backups, and no project means all of them. The
// dates are chosen to reach each wording: 1 hour back is today, 26 hours back is yesterday, and 40
// days back is a full date.
TEST(SettingsViewModel, LastBackupIsTheNewestOfTheOpenProject) {
    const std::vector<Backup> backups{
        backup("Bar", noon - 1h, "Bar 1"),
        backup("Club", noon - 26h, "Club 1"),
        backup("Club", noon - 24 * 40h, "Club 2"),
    };
    EXPECT_EQ(lastBackup({}, std::nullopt, utcUS), "None yet");
    // With no project the newest of any project, today in words.
    EXPECT_EQ(lastBackup(backups, std::nullopt, utcUS), "Today, 1:04\u202FPM");
    // The newer "Bar" backup is passed over. 26 hours before 14:04 on December 17 is 12:04 on
    // December 16, hence "Yesterday".
    EXPECT_EQ(lastBackup(backups, std::filesystem::path("/music/Club.ssproj"), utcUS), "Yesterday, 12:04\u202FPM");
    // Backups exist, but none for "Hall", so the answer is the same as for an empty list.
    EXPECT_EQ(lastBackup(backups, std::filesystem::path("/music/Hall.ssproj"), utcUS), "None yet");
    // 40 days before December 17 is November 7, too far back for a word such as "Yesterday".
    EXPECT_EQ(lastBackup({backups[2]}, std::nullopt, utcUS), "Nov 7, 2026, 2:04\u202FPM");
}

TEST(SettingsViewModel, DatesFollowTheLocaleAndTimeZone) {
    // At 23:30 UTC it is already the next day in Berlin: a date two hours
    // earlier is today in UTC and yesterday there.
    const DateTexts::Date late = sys_days{year{2026} / 12 / 17} + 23h + 30min;
    const DateTexts::Date earlier = late - 2h;
    // Berlin is one hour ahead of UTC in December, so the current time there is 00:30 on December
    // 18 and the earlier date is 22:30 on December 17.
    const DateTexts::Context berlin{late, "de_DE", "Europe/Berlin"};
    EXPECT_EQ(DateTexts::relativeDateTime(earlier, {late, "en_US", "UTC"}), "Today, 9:30\u202FPM");
    EXPECT_EQ(DateTexts::relativeDateTime(earlier, berlin), "Gestern, 22:30");
    // The abbreviated form keeps the calendar date where the relative form says "Gestern".
    EXPECT_EQ(DateTexts::abbreviatedDateTime(earlier, berlin), "17.12.2026, 22:30");

    struct Case {
        DateTexts::Date date;
        std::string locale;
        std::string expected;
    };
    // At most the two largest neighbouring units are shown, and a zero unit is left out. 1 hour 5
    // seconds has 0 minutes, so it reads "1 hour" and the seconds are lost; 50 hours 1 minute
    // reads "2 days, 2 hours" without the minute.
    const std::vector<Case> cases{
        {noon, "en_US", "0 seconds"},
        {noon - 125s, "en_US", "2 minutes, 5 seconds"},
        {noon - 1h - 5s, "en_US", "1 hour"},
        {noon - 50h - 1min, "en_US", "2 days, 2 hours"},
        {noon - 125s, "de_DE", "2 Minuten, 5 Sekunden"},
        // A date after now (a clock set back) counts as just now.
        {noon + 10s, "en_US", "0 seconds"},
    };
    for (const auto& c : cases) EXPECT_EQ(DateTexts::elapsed(c.date, {noon, c.locale, "UTC"}), c.expected);
}

// A missing version is replaced by a dash so that the build still has something to stand behind,
// while a missing build drops its parentheses too.
TEST(SettingsViewModel, VersionText) {
    EXPECT_EQ(versionText("1.2", "45"), "1.2 (45)");
    EXPECT_EQ(versionText("1.2", std::nullopt), "1.2");
    EXPECT_EQ(versionText(std::nullopt, "45"), "— (45)");
    EXPECT_EQ(versionText(std::nullopt, std::nullopt), "—");
}

TEST(SettingsViewModel, RouteRowLook) {
    RouteRow usb{
        .kind = Kind::usb, .device = "iPad", .enabled = true, .install = Install::missing, .live = Live::online};
    RouteLook look = routeLook(usb);
    EXPECT_EQ(look.title, "iPad over USB-C");
    EXPECT_EQ(look.chip, "iPad");
    // The dot follows the live state and not the install state: it is green here although the
    // mapping is missing, which shows only in the orange install label.
    EXPECT_EQ(look.dot, Tone::green);
    EXPECT_EQ(look.install, (RouteLook::InstallLabel{"Not installed", "arrow.down.circle", Tone::orange}));

    RouteRow other{.kind = Kind::other, .device = "Pad Bus", .enabled = false, .install = Install::installed};
    look = routeLook(other);
    EXPECT_EQ(look.title, "Pad Bus");
    EXPECT_FALSE(look.chip);     // the title already is the device name
    EXPECT_FALSE(look.install);  // unticked: no install label whatever its state
    other.enabled = true;
    other.install = std::nullopt;
    // Ticked but with no known install state also gives no label, so the label needs both.
    EXPECT_FALSE(routeLook(other).install);

    struct DotCase {
        Live live;
        bool ignored;
        Tone dot;
    };
    // Being ignored lowers an online route from green to orange, but leaves an offline one faint.
    // An empty session is faint as well, while the two states that are present but not usable yet
    // are orange.
    for (const auto& c : std::vector<DotCase>{{Live::online, false, Tone::green},
                                              {Live::online, true, Tone::orange},
                                              {Live::pluggedNotEnabled, false, Tone::orange},
                                              {Live::closedToOstrelPad, false, Tone::orange},
                                              {Live::offline, true, Tone::faint},
                                              {Live::sessionEmpty, false, Tone::faint}}) {
        RouteRow row{.kind = Kind::mac, .device = "Ostrel Pad", .live = c.live};
        // Setting the name is what marks the route as ignored; there is no separate flag.
        if (c.ignored) row.ignoredName = "Ostrel Pad";
        EXPECT_EQ(routeLook(row).dot, c.dot) << static_cast<int>(c.live) << c.ignored;
    }
    RouteRow ignored{.kind = Kind::mac, .device = "Ostrel Pad", .live = Live::online, .ignoredName = "Ostrel Pad"};
    EXPECT_EQ(routeLook(ignored).liveText, "Ostrel Pad is open on this Mac · ignored by SoundSwitch");
}

// Progress comes before a message, and the message's flag then picks the icon and colour: red for
// a failure, green for a success. With neither there is no line at all, which is an empty optional
// and not an empty text.
TEST(SettingsViewModel, OutcomeLines) {
    const Message failed{"Install failed.", true};
    // A progress text hides the message.
    EXPECT_EQ(outcome("Installing…", failed), (Outcome{true, "Installing…", {}, Tone::secondary}));
    EXPECT_EQ(outcome(std::nullopt, failed), (Outcome{false, "Install failed.", "xmark.octagon.fill", Tone::red}));
    EXPECT_EQ(outcome(std::nullopt, Message{"Installed.", false}),
              (Outcome{false, "Installed.", "checkmark.circle.fill", Tone::green}));
    EXPECT_FALSE(outcome(std::nullopt, std::nullopt));

    // The plan error needs both the flag and a text; either one alone gives no line.
    EXPECT_FALSE(planErrorLine(true, std::nullopt));
    EXPECT_FALSE(planErrorLine(false, "bad file"));
    EXPECT_EQ(planErrorLine(true, "bad file"), (Outcome{false, "bad file", "xmark.octagon.fill", Tone::red}));
}

TEST(SettingsViewModel, NetworkRowTakesTheFirstThatApplies) {
    struct Case {
        bool started, listening, advertised;
        std::optional<std::string> error;
        std::string expected;
    };
    // The rows set several conditions at once to pin down their order. Not started wins over
    // everything, and listening together with advertised wins over an error, so an old "boom"
    // doesn't hide a working server. Without an error, not listening gives "Starting…" even if
    // advertised is set.
    const std::vector<Case> cases{
        {false, true, true, "boom", "Off until the setup’s local network step"},
        {true, true, true, "boom", "Advertising on the local network"},
        {true, true, false, "boom", "boom"},
        {true, false, false, "boom", "boom"},
        {true, true, false, std::nullopt, "Not advertised yet"},
        {true, false, true, std::nullopt, "Starting…"},
    };
    for (const auto& c : cases) {
        BridgeServer::Snapshot server;
        server.listening = c.listening;
        server.advertised = c.advertised;
        server.error = c.error;
        EXPECT_EQ(networkText(c.started, server), c.expected) << c.started << c.listening << c.advertised;
    }
}

// A fresh snapshot yields all five rows with placeholders, so the table keeps its shape before the
// server runs. The later checks pick rows by index and therefore depend on this order.
TEST(SettingsViewModel, BridgeRows) {
    BridgeServer::Snapshot server;
    EXPECT_EQ(bridgeRows(true, server), (std::vector<Row>{{"Bonjour name", "—"},
                                                          {"Port", "—"},
                                                          {"Network", "Starting…"},
                                                          {"Keeping the Mac awake", "No, no Ostrel Pad connected"},
                                                          {"Connected Ostrel Pads", "None"}}));
    server.serviceName = "Ostrel Bridge on Studio";
    server.port = 50123;
    server.keepingAwake = true;
    server.clients = {{1, "192.168.1.20", std::nullopt}, {3, "this Mac", std::nullopt}};
    const auto rows = bridgeRows(true, server);
    EXPECT_EQ(rows[0].value, "Ostrel Bridge on Studio");
    EXPECT_EQ(rows[1].value, "50123");
    EXPECT_EQ(rows[3].value, "Yes, while Ostrel Pad is connected");
    // All clients share one row, one per line, and their leading numbers are not shown.
    EXPECT_EQ(rows[4].value, "192.168.1.20\nthis Mac");
}

TEST(SettingsViewModel, NamesSummary) {
    SoundSwitchLibrary library;
    // The empty name is not counted, so the two banks give 3 autoloops: Intro, Drop and Break.
    library.autoloops = {{"Intro", "", "Drop"}, {"Break"}};
    // Sync being off comes first, even when a library is at hand.
    EXPECT_EQ(namesSummary(false, library), "Not read while project sync is off");
    EXPECT_EQ(namesSummary(true, std::nullopt), "Not read yet");
    EXPECT_EQ(namesSummary(true, library), "3 autoloops · static looks not read");
    // Unset entries are skipped, leaving Red and Blue. Until looks is set at all, the summary says
    // "not read", which is different from a count of zero.
    library.looks = std::vector<SoundSwitchLibrary::OptionalTexts>{{"Red", std::nullopt}, {"Blue"}};
    EXPECT_EQ(namesSummary(true, library), "3 autoloops · 2 static looks");
    // Positions are counted against a fixed total of 9, not against the 3 entries given here, and
    // are not mentioned while unset.
    library.positions = SoundSwitchLibrary::OptionalTexts{"Front", std::nullopt, "Back"};
    EXPECT_EQ(namesSummary(true, library), "3 autoloops · 2 static looks · 2 of 9 positions");
}

// Project and Read are present in both full lists below; the other rows appear only when there is
// an error or a dated change to report.
TEST(SettingsViewModel, SoundSwitchRowsAppearWhenTheyHaveSomethingToSay) {
    BridgeServer::Snapshot server;
    EXPECT_EQ(soundSwitchRows(false, server, std::nullopt, std::nullopt, utcUS),
              (std::vector<Row>{{"Project", "—"}, {"Read", "Not read while project sync is off"}}));

    server.readError = "The project can’t be read.";
    server.lookError = "bad header";
    server.overrideError = "short file";
    server.lastChange = "Autoloops changed";
    server.lastChangeDate = noon - 125s;
    EXPECT_EQ(soundSwitchRows(true, server, std::filesystem::path("/music/Club.ssproj"), "No plan.", utcUS),
              (std::vector<Row>{{"Project", "/music/Club.ssproj"},
                                {"Read", "Not read yet"},
                                {"Read error", "The project can’t be read."},
                                {"Static looks", "Not read: bad header"},
                                {"Overrides", "Not read: short file"},
                                {"Mappings", "No plan."},
                                {"Last change", "Autoloops changed, 2 minutes, 5 seconds ago"}}));
    // A change without its date says nothing.
    server.lastChangeDate = std::nullopt;
    // The plan text is left out here too, so the Mappings row is gone as well and Overrides
    // becomes the last one.
    EXPECT_EQ(soundSwitchRows(true, server, std::nullopt, std::nullopt, utcUS).back().label, "Overrides");
}

TEST(SettingsViewModel, MIDISourcesAndUSBIPads) {
    for (const auto& [policy, words] : std::vector<std::pair<std::optional<std::int64_t>, std::string>>{
             {0, "No one"}, {1, "Directory entries"}, {2, "Anyone"}, {7, "unknown"}, {std::nullopt, "unknown"}})
        EXPECT_EQ(joinPolicyWords(policy), words);

    // The first name is the label and "Port 1" is not shown. An unset participant list means a
    // plain source, whereas an empty list means a session with nobody connected.
    EXPECT_EQ(sourceRow({{"Ostrel Pad", "Port 1"}, std::nullopt, std::nullopt}), (Row{"Ostrel Pad", "Online"}));
    EXPECT_EQ(sourceRow({{}, std::nullopt, std::nullopt}), (Row{"?", "Online"}));
    EXPECT_EQ(sourceRow({{"Session 1"}, std::vector<std::string>{}, 1}),
              (Row{"Session 1", "Wi-Fi session · nobody connected · may join: Directory entries"}));
    EXPECT_EQ(sourceRow({{"Session 1"}, std::vector<std::string>{"Anna’s iPad", "Studio"}, 2}),
              (Row{"Session 1", "Wi-Fi session · Anna’s iPad, Studio · may join: Anyone"}));

    EXPECT_EQ(iPadsOnUSB({}, {"iPad"}), "None");
    // The second list names the iPads that are not enabled, and names are compared with case:
    // "ipad" doesn't match "iPad", so only "iPad Pro" gets the note. Names in that list that
    // aren't plugged in add nothing, as the call above shows.
    EXPECT_EQ(iPadsOnUSB({"iPad", "iPad Pro"}, {"iPad Pro", "ipad"}), "iPad, iPad Pro (not enabled)");
}

TEST(SettingsViewModel, LogText) {
    EXPECT_EQ(logText({}), "");
    // Newlines go between the lines and not after the last one.
    EXPECT_EQ(logText({"[1:00:00 PM] a", "[1:00:01 PM] b"}), "[1:00:00 PM] a\n[1:00:01 PM] b");
}

// How the log changed: the oldest lines that went, the new ones at its end.
TEST(SettingsViewModel, LogChangeIsTheLinesThatWentAndCame) {
    using Lines = std::vector<std::string>;
    // The change holds the number of lines dropped from the front, then the number added at the
    // end. The kept lines must be the end of before and the start of after, so size after = size
    // before - dropped + added: 3 - 1 + 2 = 4 in the second case. With nothing in common, all old
    // lines go and all new ones come.
    const struct {
        Lines before, after;
        LogChange change;
    } cases[] = {
        {{"a", "b", "c"}, {"a", "b", "c", "d"}, {0, 1}},
        {{"a", "b", "c"}, {"b", "c", "d", "e"}, {1, 2}},
        {{}, {"a"}, {0, 1}},
        {{"a", "b"}, {"a", "b"}, {0, 0}},
        {{"a", "b"}, {"x", "y"}, {2, 2}},
        {{"a", "b"}, {}, {2, 0}},
        // The same line twice: the fewest lines dropped.
        {{"a", "a"}, {"a", "a", "a"}, {0, 1}},
    };
    for (const auto& c : cases) EXPECT_EQ(logChange(c.before, c.after), c.change) << c.before.size() << c.after.size();
}

}  // namespace
