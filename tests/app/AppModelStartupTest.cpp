/*
 * Puts preferences, backups and fake system answers in place, starts the model, then checks its
 * state, the preferences read back from disk and what reached the fake server, timers and login
 * item. Whatever start-up should find has to be set before start(). To play a later launch, a test
 * destroys the model with model.reset() and calls start() again, so only what was stored carries
 * over.
 */
#include "app/AppModelFixture.h"

#include <sys/stat.h>

#include <fstream>

namespace {

using namespace AppModelTesting;

using Strings = std::vector<std::string>;

class AppModelStartupTest : public AppModelTest {
protected:
    // Replaces the whole store. The temporary stream closes at the end of the statement, so the
    // text is on disk before start() reads it.
    void storeJson(const std::string& json) { std::ofstream(preferencesFile()) << json; }
};

TEST_F(AppModelStartupTest, AFreshStoreIsMigratedAndLeavesTheServerOff) {
    AppModel& m = start();
    EXPECT_TRUE(m.devices().empty());
    EXPECT_FALSE(m.setupDone());
    EXPECT_FALSE(m.localNetworkAsked());
    EXPECT_TRUE(m.autoOpenAudioMIDISetup());
    EXPECT_FALSE(m.openAtLoginChosen());
    EXPECT_FALSE(m.serverStarted());
    EXPECT_EQ(server->starts, 0);

    const auto stored = storedPreferences();
    // Even with nothing to migrate, both migrations store their outcome, so the next launch finds
    // them done.
    EXPECT_EQ(stored.boolean("bridge.macRouteChecked"), true);
    EXPECT_EQ(stored.texts("bridge.devices"), Strings{});
    EXPECT_EQ(stored.boolean("bridge.localNetworkAsked"), false);
    // Initial values are not written back.
    EXPECT_FALSE(stored.contains("bridge.autoOpenAMS"));
    EXPECT_FALSE(stored.contains("bridge.setupDone"));
}

TEST_F(AppModelStartupTest, TheFirstMigrationUnticksThisComputersRouteOnce) {
    // The name is matched whatever its case: both spellings of Ostrel Pad go and USB Pad stays.
    // The stored false keeps the second migration from starting the server here.
    storeJson(R"({"bridge.devices": ["OSTREL PAD", "USB Pad", "ostrel pad"], "bridge.localNetworkAsked": false})");
    start();
    EXPECT_EQ(model->devices(), Strings{"USB Pad"});
    EXPECT_EQ(storedPreferences().texts("bridge.devices"), Strings{"USB Pad"});

    // Ticking the route again after the migration must survive a relaunch, since the stored marker
    // stops a second unticking.
    model->setDevices({"USB Pad", "Ostrel Pad"});
    model.reset();
    start();
    EXPECT_EQ(model->devices(), (Strings{"USB Pad", "Ostrel Pad"}));

    // Done is done however the store holds it.
    model.reset();
    // The marker is the number 1 rather than true, and still counts as done, so the ticked name
    // stays.
    storeJson(R"({"bridge.devices": ["Ostrel Pad"], "bridge.macRouteChecked": 1, "bridge.localNetworkAsked": false})");
    start();
    EXPECT_EQ(model->devices(), Strings{"Ostrel Pad"});
}

TEST_F(AppModelStartupTest, TheSecondMigrationStartsTheServerForAnInstallationUsedBefore) {
    // The store's text and whether a backups folder exists go in; asked is the answer expected
    // from the model, the server and the store alike.
    struct Case {
        const char* name;
        std::string json;
        bool backupsExist;
        bool asked;
    };
    const std::vector<Case> cases{
        {"setup done", R"({"bridge.setupDone": true})", false, true},
        {"an updater key", R"({"bridge.updates.automaticCheck": false})", false, true},
        {"backups only", "{}", true, true},
        {"other keys only", R"({"other.key": 1})", false, false},
        {"stored false wins", R"({"bridge.setupDone": true, "bridge.localNetworkAsked": false})", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A store or backups folder left by the previous case would count as earlier use, and the
        // fake server's count would run on.
        fs::remove(preferencesFile());
        fs::remove_all(backupsRoot());
        server->starts = 0;
        storeJson(c.json);
        // An empty folder is enough to count as an installation used before.
        if (c.backupsExist) fs::create_directories(backupsRoot());
        start();
        EXPECT_EQ(model->localNetworkAsked(), c.asked);
        EXPECT_EQ(model->serverStarted(), c.asked);
        EXPECT_EQ(server->starts, c.asked ? 1 : 0);
        EXPECT_EQ(storedPreferences().boolean("bridge.localNetworkAsked"), c.asked);
        model.reset();
    }
}

TEST_F(AppModelStartupTest, StoredValuesCountOnlyWithTheirType) {
    // A text in place of the device list gives no devices, and a single number among the unticked
    // routes discards the whole list, "pad b" included.
    storeJson(R"({"bridge.macRouteChecked": true, "bridge.devices": "USB Pad", "bridge.autoOpenAMS": "false",
                  "bridge.untickedRoutes": ["pad b", 3], "bridge.localNetworkAsked": "yes",
                  "bridge.openAtLoginChosen": 1})");
    AppModel& m = start();
    EXPECT_TRUE(m.devices().empty());
    EXPECT_TRUE(m.autoOpenAudioMIDISetup());  // text is not a Boolean
    EXPECT_TRUE(m.untickedRoutes().empty());
    // The other Boolean keys take the store's lenient reading.
    EXPECT_TRUE(m.localNetworkAsked());
    EXPECT_TRUE(m.openAtLoginChosen());

    model.reset();
    // With a real Boolean the stored false is honoured, so the true above came from the value's
    // type and not from an ignored key.
    storeJson(R"({"bridge.macRouteChecked": true, "bridge.autoOpenAMS": false, "bridge.localNetworkAsked": false})");
    EXPECT_FALSE(start().autoOpenAudioMIDISetup());
}

TEST_F(AppModelStartupTest, ADamagedPreferencesFileIsKeptAndNamedInTheLog) {
    // The comma before the closing brace makes this invalid JSON, so neither true may be taken
    // from it.
    const std::string damaged = R"({"bridge.setupDone": true, "bridge.localNetworkAsked": true,})";
    storeJson(damaged);
    AppModel& m = start();
    // Forces a save after the failed read: it must create a new store and leave the damaged text
    // in its own file.
    m.setSetupDone(true);
    EXPECT_FALSE(m.localNetworkAsked());  // the defaults

    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(root())) {
        // The end of the kept file's name isn't fixed, so it is found by its prefix.
        if (entry.path().filename().string().starts_with("app.ostrel.bridge.json.damaged-"))
            kept.push_back(entry.path());
    }
    ASSERT_EQ(kept.size(), 1u);
    std::ifstream in(kept[0], std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
    EXPECT_EQ(logTexts(), Strings{"The preferences couldn’t be read: they are kept as " + kept[0].string() +
                                  ", and the defaults are used."});
    EXPECT_EQ(storedPreferences().boolean("bridge.setupDone"), true);
}

TEST_F(AppModelStartupTest, EveryAssignmentWritesItsKey) {
    AppModel& m = start();
    m.setAutoOpenAudioMIDISetup(false);
    m.setSetupDone(true);
    m.setRoute("Pad B", false);
    m.setRoute("Pad A", false);
    m.setRoute("USB Pad", true);
    auto stored = storedPreferences();
    EXPECT_EQ(stored.boolean("bridge.autoOpenAMS"), false);
    EXPECT_EQ(stored.boolean("bridge.setupDone"), true);
    // The store holds the names in lower case and sorted, while untickedNames() below keeps the
    // spelling and the order of unticking: Pad B, then Pad A.
    EXPECT_EQ(stored.texts("bridge.untickedRoutes"), (Strings{"pad a", "pad b"}));  // sorted
    EXPECT_EQ(stored.texts("bridge.devices"), Strings{"USB Pad"});
    EXPECT_EQ(m.untickedNames(), (Strings{"Pad B", "Pad A"}));

    // The same value again is written again.
    fs::remove(preferencesFile());
    // With the file gone, the key can only be back if the setter saves without comparing old and
    // new values.
    m.setSetupDone(true);
    EXPECT_EQ(storedPreferences().boolean("bridge.setupDone"), true);
}

TEST_F(AppModelStartupTest, StartingTheServerTwiceStartsItOnce) {
    AppModel& m = start();
    m.startServer();
    m.startServer();
    EXPECT_EQ(server->starts, 1);
    EXPECT_TRUE(m.serverStarted());
    EXPECT_EQ(storedPreferences().boolean("bridge.localNetworkAsked"), true);

    // Once asked, a start writes nothing.
    struct stat before {};
    ::stat(preferencesFile().c_str(), &before);
    // This action also asks for the server to start, so it must neither start it again nor save.
    m.perform(AppModel::Problem::Action::turnOnLocalNetwork);
    struct stat after {};
    ::stat(preferencesFile().c_str(), &after);
    // This relies on a save putting a new file in place, which changes the inode; a rewrite of the
    // same file would go unnoticed.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(server->starts, 1);
}

TEST_F(AppModelStartupTest, StartUpLogsTheIgnoredDevicesAndTheWatchersError) {
    // An entry is a bare name or a name with a number: "{B, 2}" is worded “B” (2), and "{}" has no
    // name and is dropped, leaving two of three.
    soundSwitch->ignored = {"A", "{B, 2}", "{}"};
    midiSystem.refusal = "-10830";
    start();
    EXPECT_EQ(logTexts(),
              (Strings{"CoreMIDI unavailable (-10830)", "SoundSwitch ignores the MIDI devices “A” and “B” (2)."}));
    EXPECT_EQ(model->ignoredDevices().size(), 2u);
}

TEST_F(AppModelStartupTest, StartUpPlansListsBackupsAndSchedulesTheCheck) {
    const auto project = makeProject("Club", {"USB Pad"});
    soundSwitch->path = project.string();
    // The backup is a folder whose project.txt holds the path of the project it was made from.
    fs::create_directories(backupsRoot() / "Club 2024-05-01 10.00.00" / "recordable");
    std::ofstream(backupsRoot() / "Club 2024-05-01 10.00.00" / "project.txt") << project.string();
    storeJson(R"({"bridge.macRouteChecked": true, "bridge.devices": ["USB Pad"]})");

    AppModel& m = start();
    ASSERT_TRUE(m.plan().has_value());
    EXPECT_EQ(m.planError(), std::nullopt);
    EXPECT_EQ(m.project(), project);
    EXPECT_EQ(m.backups().size(), 1u);
    // Start-up pushes exactly one status to the server, even though the server has not been
    // started.
    EXPECT_EQ(server->statusCount(), 1u);
    EXPECT_EQ(server->statuses.back().bridgeVersion, "1.2");

    // The check every three seconds, and the updater's three: its started
    // marker, its first check and the hourly one.
    std::vector<std::pair<std::chrono::milliseconds, bool>> scheduled;
    for (const auto& timer : timers->running()) scheduled.emplace_back(timer.interval, timer.repeating);
    // Pairs sort by interval, then false before true, so the single three-second timer comes ahead
    // of the repeating one whatever order they were scheduled in.
    std::sort(scheduled.begin(), scheduled.end());
    EXPECT_EQ(scheduled, (std::vector<std::pair<std::chrono::milliseconds, bool>>{
                             {3s, false}, {3s, true}, {60s, false}, {1h, true}}));
}

TEST_F(AppModelStartupTest, WithoutAProjectThePlanErrorSaysSo) {
    AppModel& m = start();
    // A missing project leaves the plan empty and is reported through planError(), so the two are
    // checked together.
    EXPECT_EQ(m.plan(), std::nullopt);
    EXPECT_EQ(m.planError(), "No SoundSwitch project found. Open SoundSwitch once so it records its project.");
}

TEST_F(AppModelStartupTest, TheLoginItemChoiceIsRememberedAndAFailureExplained) {
    login->enabled = true;
    AppModel& m = start();
    EXPECT_TRUE(m.openAtLogin());

    login->refusal = "Operation not permitted";
    m.setOpenAtLogin(false);
    EXPECT_EQ(m.loginError(),
              "Couldn't change it: Operation not permitted. Move Ostrel Bridge to Applications and try again.");
    EXPECT_TRUE(m.openAtLogin());  // what the system reports afterwards
    // The choice is remembered even though the system refused the change.
    EXPECT_TRUE(m.openAtLoginChosen());
    EXPECT_EQ(storedPreferences().boolean("bridge.openAtLoginChosen"), true);

    login->refusal.reset();
    m.setOpenAtLogin(false);
    EXPECT_EQ(m.loginError(), std::nullopt);
    EXPECT_FALSE(m.openAtLogin());
    // Both calls reached the login item, the refused one included, and the later success cleared
    // the error.
    EXPECT_EQ(login->requests, (std::vector<bool>{false, false}));
}

}  // namespace
