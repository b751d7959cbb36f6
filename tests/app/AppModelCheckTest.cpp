/*
 * Drives the app model through its repeated checks with fake system parts, and compares what it
 * logs, opens and sends to the server. A test changes what the fakes report, calls tick() for one
 * check, then looks at the model or at the log lines added since a remembered log size. Wakes,
 * server snapshots and MIDI route changes reach the model as queued tasks, so they show only after
 * runQueuedTasks(). Several rules need two checks in a row, which makes the number of tick() calls
 * part of what is tested.
 */
#include "app/AppModelFixture.h"

#include <fstream>

namespace {

using namespace AppModelTesting;

using Strings = std::vector<std::string>;

class AppModelCheckTest : public AppModelTest {
protected:
    // Runs before the test body and so before start(). The temporary stream closes at the end of
    // the statement, which puts the text on disk by then.
    void SetUp() override {
        std::ofstream(preferencesFile()) << R"({"bridge.macRouteChecked": true, "bridge.localNetworkAsked": true})";
    }

    // Without a second argument readError is empty, which stands for a project the server could
    // read.
    BridgeServer::Snapshot snapshot(std::optional<fs::path> project, std::optional<std::string> readError = {}) {
        BridgeServer::Snapshot s;
        s.project = std::move(project);
        s.readError = std::move(readError);
        return s;
    }

    // The snapshot as the server's thread hands it over.
    void publish(const BridgeServer::Snapshot& s) { server->onChange(s); }
};

// Prepares five changes that all come due in the same tick, so that their log lines show the order
// of the steps.
TEST_F(AppModelCheckTest, OneTickLogsInTheOrderOfItsSteps) {
    soundSwitch->ignored = {"Pad"};
    soundSwitch->running = FakeSoundSwitch::process(100);
    soundSwitch->path = (root() / "missing project").string();
    midiSystem.usb = {iPad("iPad Pro")};
    start();
    wake->woke();
    runQueuedTasks();
    tick();  // the iPad is pending, the project failed once

    // Taken after the first tick, so that only the second tick's lines are compared.
    const std::size_t before = model->log().size();
    // This endpoint has another name than the iPad on USB, which therefore stays pending and is
    // reported on this second check.
    midiSystem.endpoints = {FakeMIDISystem::endpoint("1:0", "Ostrel Pad")};
    soundSwitch->ignored = {"Other"};
    soundSwitch->running = FakeSoundSwitch::process(200);
    tick();
    const Strings expected{
        "An iPad is on USB-C but not enabled for MIDI: Audio MIDI Setup → Audio Devices → iPad → Enable.",
        "Opening Audio MIDI Setup.",
        "SoundSwitch ignores the MIDI device “Other”.",
        "SoundSwitch no longer ignores “Pad”.",
        "SoundSwitch was restarted after the sleep.",
    };
    auto lines = logSince(before);
    // Must stop the test on a mismatch: the next line steps five entries into the list. The extra
    // line is the project's, whose reason varies and is compared by its beginning only.
    ASSERT_EQ(lines.size(), expected.size() + 1);
    EXPECT_EQ(Strings(lines.begin(), lines.begin() + 5), expected);
    EXPECT_EQ(lines.back().rfind("Can’t read the project: ", 0), 0u) << lines.back();

    // The watcher's change arrives in a later turn.
    runQueuedTasks();
    // The new endpoint was there during the tick, yet its line wasn't among the six above.
    EXPECT_EQ(logSince(before).back(), "MIDI: Ostrel Pad on this Mac connected");
}

TEST_F(AppModelCheckTest, AProjectIsUnreadableAfterTwoFailedChecksAndReadableAfterOneGoodOne) {
    const auto project = makeProject("Club");
    const auto mappings = project / "recordable" / InstallerTesting::kMappingsName;
    soundSwitch->path = project.string();
    start();
    ASSERT_TRUE(model->plan().has_value());

    // Opening the stream empties the file first, so the valid mappings are gone before the next
    // tick reads them.
    std::ofstream(mappings) << "damaged";
    tick();
    EXPECT_FALSE(model->projectUnreadable());
    const std::size_t before = model->log().size();
    tick();
    EXPECT_TRUE(model->projectUnreadable());
    ASSERT_EQ(logSince(before).size(), 1u);
    EXPECT_EQ(logSince(before)[0], "Can’t read the project: " + *model->planError());
    // A third failure in a row adds no line: the log tells of the change to unreadable, not of
    // every failed check.
    tick();
    EXPECT_EQ(logSince(before).size(), 1u);

    // The server's read error counts too, and names the reason first.
    publish(snapshot(project, "the venue file is cut short"));
    runQueuedTasks();
    // Repairs the file, so that the server's read error is the only reason left for the project to
    // stay unreadable.
    InstallerTesting::writeBytes(mappings, InstallerTesting::mappingsFile({}).serialized());
    tick();
    EXPECT_TRUE(model->projectUnreadable());

    // A snapshot without an error takes away the last reason, and a single tick is then enough.
    publish(snapshot(project));
    runQueuedTasks();
    tick();
    EXPECT_FALSE(model->projectUnreadable());
    EXPECT_EQ(logSince(before).back(), "The project reads again.");
}

// A plan error alone doesn't make a project unreadable: with none chosen, planError() is set and
// two checks still leave the flag off.
TEST_F(AppModelCheckTest, NoProjectIsNotAnUnreadableOne) {
    start();
    tick();
    tick();
    EXPECT_FALSE(model->projectUnreadable());
    EXPECT_TRUE(model->planError().has_value());
}

TEST_F(AppModelCheckTest, AnIPadWithoutMIDIOnTwoChecksOpensAudioMIDISetupOncePerPlugIn) {
    // Two iPads with the same name, which the model lists as one.
    midiSystem.usb = {iPad("iPad Pro"), iPad("iPad Pro")};
    start();
    tick();
    EXPECT_EQ(model->pluggedIPads(), Strings{"iPad Pro"});
    EXPECT_TRUE(model->usbIPadsNotEnabled().empty());
    EXPECT_EQ(opener->audioMIDISetupOpenings, 0);

    // The second check in a row without a MIDI endpoint of that name reports the iPad and opens
    // the app.
    tick();
    EXPECT_EQ(model->usbIPadsNotEnabled(), Strings{"iPad Pro"});
    EXPECT_EQ(opener->audioMIDISetupOpenings, 1);
    tick();
    EXPECT_EQ(opener->audioMIDISetupOpenings, 1);

    // Enabled, then disabled again without unplugging: told again, not opened again.
    midiSystem.endpoints = {FakeMIDISystem::endpoint("1:0", "iPad Pro")};
    std::size_t before = model->log().size();
    // One check is enough to clear the warning, while raising it takes two.
    tick();
    EXPECT_EQ(logSince(before), Strings{"USB-C: no iPad waiting to be enabled."});
    midiSystem.endpoints.clear();
    tick();
    // The log size is read again after the first check without the endpoint, so the comparison
    // covers just the second. Being exact, it also shows that no "Opening Audio MIDI Setup." line
    // was added.
    before = model->log().size();
    tick();
    EXPECT_EQ(
        logSince(before),
        Strings{"An iPad is on USB-C but not enabled for MIDI: Audio MIDI Setup → Audio Devices → iPad → Enable."});
    EXPECT_EQ(opener->audioMIDISetupOpenings, 1);

    // Unplugged and plugged in again: it may open again.
    midiSystem.usb.clear();
    // This tick lets the model see the empty USB list. Without it the unplugging would go
    // unnoticed and the opening would still count as done for this iPad.
    tick();
    midiSystem.usb = {iPad("iPad Pro")};
    tick();
    tick();
    EXPECT_EQ(opener->audioMIDISetupOpenings, 2);
}

TEST_F(AppModelCheckTest, AFailedOpeningIsNotRemembered) {
    opener->audioMIDISetupOpens = false;  // as on Linux
    midiSystem.usb = {iPad("iPad")};
    start();
    tick();
    tick();
    // The fake counts attempts, including those that fail.
    EXPECT_EQ(opener->audioMIDISetupOpenings, 1);
    EXPECT_EQ(logTexts().back(), "Couldn’t open Audio MIDI Setup.") << "never claims an opening that failed";
    opener->audioMIDISetupOpens = true;
    // Enabling and disabling starts a new count of two checks without unplugging. After a
    // successful opening this wouldn't open the app again; after a failed one it does.
    midiSystem.endpoints = {FakeMIDISystem::endpoint("1:0", "iPad")};
    tick();
    midiSystem.endpoints.clear();
    tick();
    const std::size_t before = model->log().size();
    tick();
    EXPECT_EQ(opener->audioMIDISetupOpenings, 2);
    EXPECT_EQ(logSince(before).back(), "Opening Audio MIDI Setup.");

    // Switched off, nothing opens.
    model->setAutoOpenAudioMIDISetup(false);
    midiSystem.endpoints = {FakeMIDISystem::endpoint("1:0", "iPad")};
    tick();
    midiSystem.endpoints.clear();
    tick();
    tick();
    EXPECT_EQ(opener->audioMIDISetupOpenings, 2);
}

TEST_F(AppModelCheckTest, IgnoredDevicesFollowSoundSwitchButNotADamagedList) {
    soundSwitch->ignored = {"A", "B"};
    start();
    std::size_t before = model->log().size();

    soundSwitch->ignored = {"B", "A"};  // a new order only
    tick();
    EXPECT_TRUE(logSince(before).empty());
    // The model takes over the new order even though nothing is logged.
    EXPECT_EQ(model->ignoredDevices()[0].name, "B");

    soundSwitch->preferencesReadable = false;
    tick();
    EXPECT_TRUE(logSince(before).empty());
    // While the preferences can't be read, the last known list stays.
    EXPECT_EQ(model->ignoredDevices().size(), 2u);

    soundSwitch->preferencesReadable = true;
    soundSwitch->ignored = {};  // a missing list reads as empty
    tick();
    // The lines follow the model's last order, B before A. The extra parentheses keep the macro
    // from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(logSince(before), (Strings{"SoundSwitch no longer ignores “B”.", "SoundSwitch no longer ignores “A”."}));
}

TEST_F(AppModelCheckTest, AWakeWhileSoundSwitchRunsAsksForItsRestart) {
    start();
    wake->woke();  // SoundSwitch closed: nothing
    runQueuedTasks();
    EXPECT_FALSE(model->soundSwitchNeedsRestart());

    // No tick follows before the wake, so the model has to notice the running process when it
    // handles the wake itself.
    soundSwitch->running = FakeSoundSwitch::process(100);
    const std::size_t statuses = server->statusCount();
    wake->woke();
    EXPECT_FALSE(model->soundSwitchNeedsRestart());  // it arrives as a task
    runQueuedTasks();
    EXPECT_TRUE(model->soundSwitchNeedsRestart());
    EXPECT_EQ(logTexts().back(), "The Mac slept. SoundSwitch stops hearing MIDI after a sleep: restart it.");
    ASSERT_GT(server->statusCount(), statuses);
    EXPECT_TRUE(server->statuses.back().needsRestart);
    // The phrase names what the restart waits for, not what is wrong, as does the one for the
    // setup window.
    EXPECT_EQ(model->updateRestartBlocker(), "SoundSwitch is restarted after the Mac slept");

    tick();  // the same process runs on
    EXPECT_TRUE(model->soundSwitchNeedsRestart());
    // The pid is 100 as before and only the second value differs, so comparing pids alone would
    // miss this restart.
    soundSwitch->running = FakeSoundSwitch::process(100, 2);  // the pid again, but another process
    tick();
    EXPECT_FALSE(model->soundSwitchNeedsRestart());
    EXPECT_EQ(logTexts().back(), "SoundSwitch was restarted after the sleep.");

    wake->woke();
    runQueuedTasks();
    // Quitting settles the request too, without a new process having to appear.
    soundSwitch->running.reset();  // quit
    tick();
    EXPECT_FALSE(model->soundSwitchNeedsRestart());
}

TEST_F(AppModelCheckTest, MIDIRoutesAreLoggedInALaterTurnConnectedLinesFirst) {
    midiSystem.endpoints = {FakeMIDISystem::endpoint("1:0", "Ostrel Pad")};
    start();
    runQueuedTasks();
    // The first endpoint's own line is already in the log by now, so it isn't counted below.
    std::size_t before = model->log().size();

    midiSystem.endpoints = {FakeMIDISystem::endpoint("2:0", "Studio Keys")};
    model->setDevices({"Studio Keys"});
    tick();
    // The tick itself logs nothing about routes; their lines need the queued task.
    EXPECT_TRUE(logSince(before).empty());
    runQueuedTasks();
    EXPECT_EQ(logSince(before), (Strings{"MIDI: Studio Keys connected", "MIDI: Ostrel Pad on this Mac disconnected"}));
    EXPECT_EQ(model->midiSources().size(), 1u);
}

TEST_F(AppModelCheckTest, TheStatusIsPushedOnlyWhenItChanged) {
    start();
    const std::size_t count = server->statusCount();
    tick();
    tick();
    EXPECT_EQ(server->statusCount(), count);

    soundSwitch->running = FakeSoundSwitch::process(7);
    soundSwitch->running->launchDate = now;
    tick();
    // Two changed values, running and launch time, go out in one push.
    ASSERT_EQ(server->statusCount(), count + 1);
    EXPECT_TRUE(server->statuses.back().soundSwitchRunning);
    EXPECT_EQ(server->statuses.back().soundSwitchLaunched, now);
    tick();
    EXPECT_EQ(server->statusCount(), count + 1);

    model->setDevices({"USB Pad"});
    // A change of devices is pushed at once, without waiting for a tick.
    ASSERT_EQ(server->statusCount(), count + 2);
    const auto& routes = server->statuses.back().routes;
    EXPECT_TRUE(std::any_of(routes.begin(), routes.end(), [](const auto& route) { return route.device == "USB Pad"; }));
}

TEST_F(AppModelCheckTest, OnlyASnapshotWithAnotherProjectReplans) {
    const auto club = makeProject("Club");
    start();
    // The project exists on disk, but nothing has pointed the model to it yet.
    EXPECT_FALSE(model->plan().has_value());

    publish(snapshot(club));
    EXPECT_EQ(model->server().project, std::nullopt);  // it arrives as a task
    runQueuedTasks();
    EXPECT_EQ(model->server().project, club);
    ASSERT_TRUE(model->plan().has_value());

    // A client joins: the same project, no re-plan (the damage stays unseen).
    std::ofstream(club / "recordable" / InstallerTesting::kMappingsName) << "damaged";
    auto withClient = snapshot(club);
    // A client that hasn't said hello is enough to make this snapshot differ from the last while
    // the project stays the same.
    withClient.clients.push_back({1, "this Mac", std::nullopt});
    publish(withClient);
    runQueuedTasks();
    EXPECT_TRUE(model->plan().has_value());
    EXPECT_EQ(model->server().clients.size(), 1u);
}

TEST_F(AppModelCheckTest, TheUpdaterHooksReadTheModel) {
    start();
    model->updater().log("Update line");
    EXPECT_EQ(logTexts().back(), "Update line");
    EXPECT_EQ(model->updater().restartBlocker(), std::nullopt);
    model->setSetupWindowOpen(true);
    EXPECT_EQ(model->updater().restartBlocker(), "the setup window is closed");

    auto pads = snapshot(std::nullopt);
    pads.clients = {{2, "10.0.0.2", std::nullopt}, {5, "this Mac", std::nullopt}};
    publish(pads);
    runQueuedTasks();
    // Both clients count as connected Pads by their ids, although neither has sent a hello.
    EXPECT_EQ(model->updater().connectedPads(), (std::set<std::int64_t>{2, 5}));
}

}  // namespace
