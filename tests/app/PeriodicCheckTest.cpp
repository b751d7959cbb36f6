/*
 * Checks the functions that turn SoundSwitch's ignored-device entries, the project's errors and
 * the app's current state into values and log lines. They get their input as arguments and return
 * results, so a test can call them directly without timers or files. Ignored entries are parsed
 * into devices first, and the log functions then work on those parsed devices. The project check
 * depends on its own earlier result: its caller has to store the returned counter and flag and
 * pass them in next time.
 */
#include "app/PeriodicCheck.h"

#include <gtest/gtest.h>

#include "AppFixtures.h"

namespace {

using App::IgnoredDevice;
using Devices = std::vector<IgnoredDevice>;
using Lines = std::vector<std::string>;

// The last two names are joined by “and” with no comma before it, and an empty list gives an empty
// text instead of an error.
TEST(EnglishList, JoinsWithCommasAndAnd) {
    EXPECT_EQ(App::englishList({}), "");
    EXPECT_EQ(App::englishList({"A"}), "A");
    EXPECT_EQ(App::englishList({"A", "B"}), "A and B");
    EXPECT_EQ(App::englishList({"A", "B", "C"}), "A, B and C");
}

TEST(IgnoredDevices, EntriesAsSoundSwitchStoresThem) {
    struct Case {
        std::string entry;
        Devices expected;
    };
    // An entry in braces is split at its last comma, and what follows must be a whole number that
    // fits 64 bits, with optional spaces in front and an optional sign. “{My, Pad, 3}” therefore
    // becomes the name “My, Pad” with number 3. If that part is not such a number, everything
    // between the braces is the name. Spaces belonging to the name are kept, and an entry whose
    // name comes out empty is dropped.
    const std::vector<Case> cases{
        {"Pad", {{"Pad", std::nullopt}}},
        {"{Pad, 2}", {{"Pad", 2}}},
        {"{Pad,2}", {{"Pad", 2}}},
        {"{Pad,   -3}", {{"Pad", -3}}},
        {"{Pad, +4}", {{"Pad", 4}}},
        {"{Pad, x}", {{"Pad, x", std::nullopt}}},
        {"{Pad, }", {{"Pad, ", std::nullopt}}},
        {"{Pad, 2 }", {{"Pad, 2 ", std::nullopt}}},
        {"{Pad,\t2}", {{"Pad,\t2", std::nullopt}}},  // only the space character is dropped
        {"{Pad, 99999999999999999999}", {{"Pad, 99999999999999999999", std::nullopt}}},
        {"{Pad, 9223372036854775807}", {{"Pad", INT64_MAX}}},
        {"{Pad}", {{"Pad", std::nullopt}}},
        {"{}", {}},
        {"", {}},
        {"{My, Pad, 3}", {{"My, Pad", 3}}},
        {"{Pad , 2}", {{"Pad ", 2}}},
        {"{", {{"{", std::nullopt}}},
        {"{, 1}", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(App::parseIgnoredDevices({c.entry}), c.expected) << c.entry;

    // Duplicates are removed after parsing, so “{Pad, 1}” and “{Pad,1}” are one device, while
    // “Pad” without a number is another. The first occurrence sets the order.
    EXPECT_EQ(App::parseIgnoredDevices({"Pad", "{Pad, 1}", "Pad", "{Pad,1}"}),
              (Devices{{"Pad", std::nullopt}, {"Pad", 1}}));
    EXPECT_EQ(App::parseIgnoredDevices({"Cafe\u0301"}), (Devices{{"Café", std::nullopt}}));
}

TEST(IgnoredDevices, LogNames) {
    EXPECT_EQ((IgnoredDevice{"Pad", std::nullopt}).logName(), "“Pad”");
    // Zero and negative numbers are left out of the log name but still belong to the device's
    // identity.
    EXPECT_EQ((IgnoredDevice{"Pad", 0}).logName(), "“Pad”");
    EXPECT_EQ((IgnoredDevice{"Pad", -1}).logName(), "“Pad”");
    EXPECT_EQ((IgnoredDevice{"Pad", 3}).logName(), "“Pad” (3)");
    EXPECT_NE((IgnoredDevice{"Pad", std::nullopt}), (IgnoredDevice{"Pad", 1}));
}

TEST(IgnoredDevices, StartupLineAndChangeLines) {
    EXPECT_EQ(App::ignoredDevicesStartupLine({}), std::nullopt);
    // The startup line uses the plural “devices” even for a single name; the singular wording
    // belongs to the change lines.
    EXPECT_EQ(App::ignoredDevicesStartupLine({{"Pad", std::nullopt}}), "SoundSwitch ignores the MIDI devices “Pad”.");
    EXPECT_EQ(App::ignoredDevicesStartupLine({{"A", std::nullopt}, {"B", 2}}),
              "SoundSwitch ignores the MIDI devices “A” and “B” (2).");

    // A device is compared by name and number together, so B going from 1 to 2 is one device added
    // and another removed. Added devices come first in the order of the new list, then removed
    // ones in the order of the old list. C is in both and gives no line.
    const Devices before{{"A", std::nullopt}, {"B", 1}, {"C", std::nullopt}};
    const Devices after{{"D", std::nullopt}, {"C", std::nullopt}, {"B", 2}};
    EXPECT_EQ(App::ignoredDeviceLines(before, after),
              (Lines{"SoundSwitch ignores the MIDI device “D”.", "SoundSwitch ignores the MIDI device “B” (2).",
                     "SoundSwitch no longer ignores “A”.", "SoundSwitch no longer ignores “B” (1)."}));
    EXPECT_EQ(App::ignoredDeviceLines(before, {before[2], before[0], before[1]}), Lines{}) << "reordered";
}

TEST(RestartBlocker, FirstConditionWins) {
    // The conditions are switched on from the weakest to the strongest and none is cleared, so
    // each new answer proves that the later condition outranks those before it.
    ModelState state;
    EXPECT_EQ(App::updateRestartBlocker(state), std::nullopt);
    state.setupWindowOpen = true;
    EXPECT_EQ(App::updateRestartBlocker(state), "the setup window is closed");
    state.soundSwitchNeedsRestart = true;
    EXPECT_EQ(App::updateRestartBlocker(state), "SoundSwitch is restarted after the Mac slept");
    state.restartingSoundSwitch = true;
    EXPECT_EQ(App::updateRestartBlocker(state), "SoundSwitch has restarted");
    state.busy = true;
    EXPECT_EQ(App::updateRestartBlocker(state), "the mappings install or restore finishes");
}

TEST(ProjectCheck, TwoFailedChecksInARowMakeTheProjectUnreadable) {
    ModelState state = Fixtures::healthy();
    state.planError = "Can't read /p/recordable.";
    int64_t checks = 0;
    std::vector<std::optional<std::string>> logged;
    // Plays the caller's part by feeding the counter and the flag back into the next check.
    // Without that, each run would look like the first failure.
    auto run = [&] {
        const auto check = App::projectCheck(state, checks);
        checks = check.unreadableChecks;
        state.projectUnreadable = check.projectUnreadable;
        logged.push_back(check.logLine);
    };
    // The first failure is tolerated and logs nothing; the second sets the flag and logs the
    // reason. The third stays silent, with the counter held at 2. One good check then resets both
    // and logs the recovery.
    run();
    EXPECT_FALSE(state.projectUnreadable);
    run();
    EXPECT_TRUE(state.projectUnreadable);
    run();
    EXPECT_EQ(checks, 2);
    state.planError.reset();
    run();
    EXPECT_FALSE(state.projectUnreadable);
    EXPECT_EQ(checks, 0);
    EXPECT_EQ(logged, (std::vector<std::optional<std::string>>{std::nullopt,
                                                               "Can’t read the project: Can't read /p/recordable.",
                                                               std::nullopt, "The project reads again."}));

    // Two runs are needed again because the recovery put the counter back to 0; the reason is
    // logged on the second.
    state.server.readError = "venue file missing";
    state.planError = "plan";
    run();
    run();
    EXPECT_EQ(logged.back(), "Can’t read the project: venue file missing") << "the read error comes first";

    ModelState noProject;
    noProject.planError = "No SoundSwitch project found. Open SoundSwitch once so it records its project.";
    EXPECT_EQ(App::projectCheck(noProject, 0).unreadableChecks, 0) << "no project is not unreadable";
}

}  // namespace
