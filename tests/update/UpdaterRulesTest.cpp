// The updater's decisions as tables: launch arguments, check outcomes,
// progress reports, the restart wait and the phase's working flag.

#include "update/UpdaterRules.h"

#include <gtest/gtest.h>

namespace {

using namespace UpdaterRules;
using Kind = Phase::Kind;

// Builds a release around a version text, with a checksum of 64 letters and a size of 1000 filled
// in. The parsed version is dereferenced without a check, so a caller must pass text that parses.
UpdateRelease release(const std::string& version, std::optional<std::string> minimumSystem = std::nullopt) {
    UpdateRelease result{
        *ReleaseVersion::parse(version), std::string(64, 'a'), 1000, "c2ln", "https://x/a.dmg", {}, {}, {}};
    // The parse result is assigned as it comes, an optional, so text that doesn't parse would
    // leave the release without a minimum rather than stop the test.
    if (minimumSystem) result.minimumSystem = ReleaseVersion::parse(*minimumSystem);
    return result;
}

// Upper case here, while one row below uses the same digits in lower case: both are accepted, and
// each comes back with the letters it was given.
const std::string uuid = "0F8FAD5B-D9CB-469F-A165-70867728950E";

TEST(UpdaterLaunchArguments, EachValueIsTakenOnlyWhenItParses) {
    struct Case {
        std::vector<std::string> arguments;
        // The fields stand in the order token, version updated from, version that failed, so
        // {uuid, "1.0", nullopt} is a launch after an update and {nullopt, nullopt, "2.1"} one
        // after a failed update.
        LaunchArguments expected;
    };
    // A value that doesn't parse is dropped alone and the other flags still count. In the last row
    // "--update-failed" is read as the value of "--updated-from" and refused as a version, yet the
    // same word is also found as a flag, with 2.0 as its value.
    const std::vector<Case> cases = {
        {{"app"}, {}},
        {{"app", "--update-failed", "2.1"}, {std::nullopt, std::nullopt, "2.1"}},
        {{"app", "--updated-from", "1.0", "--update-token", uuid}, {uuid, "1.0", std::nullopt}},
        {{"app", "--update-token", "0f8fad5b-d9cb-469f-a165-70867728950e"},
         {"0f8fad5b-d9cb-469f-a165-70867728950e", std::nullopt, std::nullopt}},
        // Not a UUID in the 8-4-4-4-12 form, or no value at all.
        {{"app", "--update-token", "0F8FAD5BD9CB469FA16570867728950E"}, {}},
        {{"app", "--update-token", "{" + uuid + "}"}, {}},
        {{"app", "--updated-from"}, {}},
        {{"app", "--updated-from", "1.0.0.0.0", "--update-failed", "v2"}, {}},
        // The first occurrence counts; the executable is never a flag.
        {{"app", "--updated-from", "1.0", "--updated-from", "1.5"}, {std::nullopt, "1.0", std::nullopt}},
        {{"--updated-from", "1.0"}, {}},
        // A flag's value may itself look like a flag.
        {{"app", "--updated-from", "--update-failed", "2.0"}, {std::nullopt, std::nullopt, "2.0"}},
    };
    for (const Case& c : cases) {
        // These rows have no name, so the number of arguments and the last one are printed to tell
        // which row failed.
        EXPECT_EQ(launchArguments(c.arguments), c.expected) << c.arguments.size() << " " << c.arguments.back();
    }
}

TEST(UpdaterFeedAddress, OnlyAllowedOriginsReplaceTheBuiltInFeedAndOnlyLocalOnesAreTestFeeds) {
    const std::string builtIn = "https://updates.invalid/bridge/latest.json";
    struct Case {
        std::optional<std::string> stored;
        std::string feed;
        bool testing;
    };
    // Plain http is taken for the loopback address but refused for example.org, which needs https,
    // and ftp is refused even on loopback. The host is matched without regard to case, but the
    // stored spelling is what comes back.
    const std::vector<Case> cases = {
        {std::nullopt, builtIn, false},
        {"http://127.0.0.1:8080/latest.json", "http://127.0.0.1:8080/latest.json", true},
        {"https://LOCALHOST/latest.json", "https://LOCALHOST/latest.json", true},
        {"https://example.org/latest.json", "https://example.org/latest.json", false},
        {"ftp://127.0.0.1/latest.json", builtIn, false},
        {"http://example.org/latest.json", builtIn, false},
        {"not an address", builtIn, false},
    };
    for (const Case& c : cases) {
        const std::string feed = feedAddress(c.stored, builtIn);
        EXPECT_EQ(feed, c.feed) << c.stored.value_or("none");
        EXPECT_EQ(isTestFeed(feed, builtIn), c.testing) << feed;
    }
}

TEST(UpdaterCheckOutcome, EveryRowOfASuccessfulCheck) {
    using Offer = CheckOutcome::Offer;
    // Kept as an optional because the last row passes none, standing for a running version that
    // couldn't be read.
    const auto current = ReleaseVersion::parse("2.0");
    const std::string available21 = "Ostrel Bridge 2.1 is available.";
    struct Case {
        const char* name;
        UpdateRelease found;
        std::optional<ReleaseVersion> current;
        // The answer to the system question is handed in, not worked out from the release, so a
        // row with a minimum system has to set both to agree.
        bool systemOK;
        bool manual;
        std::optional<std::string> skipped;
        // The release on offer before the check. It matters for the log line: finding the same
        // release again keeps the offer but logs nothing.
        std::optional<UpdateRelease> offered;
        // In order: what becomes of the offer, the line to log, the result shown to the user, and
        // a flag that is set only in the row where a manual check finds the skipped version.
        CheckOutcome expected;
    };
    // Versions are compared by value but skipped by text: 2.0.0 is not newer than 2.0, while a
    // skipped "2.1" doesn't hold back "2.1.0". A check that finds nothing newer also withdraws an
    // earlier offer of 2.1, and without a readable running version even 0.1 is offered.
    const std::vector<Case> cases = {
        {"automatic, newer", release("2.1"), current, true, false, {}, {}, {Offer::release, available21, {}, false}},
        {"manual, newer",
         release("2.1"),
         current,
         true,
         true,
         "2.1",
         {},
         {Offer::release, available21, CheckResult{available21, false}, true}},
        {"automatic, skipped", release("2.1"), current, true, false, "2.1", {}, {Offer::unchanged, {}, {}, false}},
        {"skipped 2.1 is not 2.1.0",
         release("2.1.0"),
         current,
         true,
         false,
         "2.1",
         {},
         {Offer::release, "Ostrel Bridge 2.1.0 is available.", {}, false}},
        {"already on offer: no log line",
         release("2.1"),
         current,
         true,
         false,
         {},
         release("2.1"),
         {Offer::release, {}, {}, false}},
        {"system too old, manual",
         release("2.1", "3.0"),
         current,
         false,
         true,
         {},
         release("2.1"),
         {Offer::nothing, {}, CheckResult{"Ostrel Bridge 2.1 needs a later version of macOS.", false}, false}},
        {"not newer, manual",
         release("2.0.0"),
         current,
         true,
         true,
         {},
         {},
         {Offer::nothing, {}, CheckResult{"Ostrel Bridge is up to date.", false}, false}},
        {"not newer, automatic",
         release("1.9"),
         current,
         true,
         false,
         {},
         release("2.1"),
         {Offer::nothing, {}, {}, false}},
        {"unreadable running version",
         release("0.1"),
         std::nullopt,
         true,
         false,
         {},
         {},
         {Offer::release, "Ostrel Bridge 0.1 is available.", {}, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkOutcome(c.found, c.current, c.systemOK, c.manual, c.skipped, c.offered), c.expected) << c.name;
    }
}

TEST(UpdaterMeetsSystem, ComparesWithThisSystemsVersionAndLetsAnUnreadableOneThrough) {
    EXPECT_TRUE(meetsSystem(release("2.0"), "2.36"));
    // The minimum itself is enough; only a later one, such as 2.37 against 2.36, is refused.
    EXPECT_TRUE(meetsSystem(release("2.0", "2.36"), "2.36"));
    EXPECT_TRUE(meetsSystem(release("2.0", "2.28"), "2.36"));
    EXPECT_FALSE(meetsSystem(release("2.0", "2.37"), "2.36"));
    EXPECT_TRUE(meetsSystem(release("2.0", "2.37"), std::nullopt));
    // "2.36-custom" doesn't parse as a version, so it counts like no version at all and the
    // release passes despite its higher minimum.
    EXPECT_TRUE(meetsSystem(release("2.0", "2.37"), "2.36-custom"));
}

TEST(UpdaterDownloadLimit, TheReleasesSizeCappedAtTheMaximum) {
    UpdateRelease r = release("2.0");
    r.size = 1000;
    EXPECT_EQ(downloadLimit(r), 1000);
    r.size.reset();
    // Without a stated size the limit is the maximum, 200 MiB: 200 × 1024 × 1024 = 209,715,200
    // bytes.
    EXPECT_EQ(downloadLimit(r), 209'715'200);
}

TEST(UpdaterProgressReports, FirstWriteStepsOfAHundredthAndTheLast) {
    // One object serves the whole download, since it has to remember what it last reported to
    // decide whether the next write is worth a report.
    ProgressReports reports;
    std::vector<double> reported;
    for (std::int64_t written = 1'000; written <= 1'000'000; written += 1'000) {
        // The result is an optional within an optional: the outer one is empty when there is
        // nothing to report, the inner one when the size is unknown. The size is known here, so
        // value() can't throw.
        const auto report = reports.next(written, 1'000'000);
        if (report) reported.push_back(report->value());
    }
    ASSERT_FALSE(reported.empty());
    EXPECT_DOUBLE_EQ(reported.front(), 0.001);
    EXPECT_DOUBLE_EQ(reported.back(), 1.0);
    for (std::size_t i = 1; i < reported.size(); ++i) {
        const double step = reported[i] - reported[i - 1];
        // The last step may be shorter than a hundredth: reports at 0.001, 0.011 and so on reach
        // 0.991, and 1.0 is only 0.009 further. The 1e-9 allows for rounding in the subtraction.
        EXPECT_TRUE(step >= 0.01 - 1e-9 || reported[i] == 1.0) << i;
    }
    // Exact steps give 100 reports up to 0.991 and one for 1.0, so 101. If rounding makes a step
    // take eleven writes instead of ten, there are fewer, but still over 90.
    EXPECT_LE(reported.size(), 102u);
    EXPECT_GE(reported.size(), 90u);
}

TEST(UpdaterProgressReports, AnUnknownSizeIsReportedOnceAsUnknown) {
    ProgressReports reports;
    const auto first = reports.next(10, -1);
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(first->has_value());
    EXPECT_FALSE(reports.next(20, -1).has_value());
    // A total of 0 counts as unknown just like -1, and unknown has already been reported, so even
    // a large write brings nothing new.
    EXPECT_FALSE(reports.next(5'000'000, 0).has_value());
}

TEST(UpdaterRestartPass, BlockerOverPadsPhraseChangesPublishOnceNewPadsNeedConfirming) {
    struct Case {
        const char* name;
        std::optional<std::string> blocker;
        PadSet connected;
        PadSet confirmed;
        Phase shown;
        // The expected pair says whether the restart may go ahead and which phase to publish, the
        // latter empty when the phase shown is already right.
        RestartPass expected;
    };
    // The question is whether a connected Pad is missing from the confirmed ones. {1, 2} against
    // {1} leaves 2, so it asks; {1} against {1, 2} leaves none, so the restart goes ahead and the
    // Pad that has gone doesn't matter.
    const std::vector<Case> cases = {
        {"blocker wins over unconfirmed Pads",
         "a write is running",
         {1},
         {},
         Phase::preparing(),
         {false, Phase::waiting("a write is running")}},
        {"same phrase publishes nothing",
         "a write is running",
         {},
         {},
         Phase::waiting("a write is running"),
         {false, std::nullopt}},
        {"another phrase is published",
         "SoundSwitch is closed",
         {},
         {},
         Phase::waiting("a write is running"),
         {false, Phase::waiting("SoundSwitch is closed")}},
        {"unconfirmed Pad asks",
         std::nullopt,
         {1, 2},
         {1},
         Phase::waiting("a write is running"),
         {false, Phase::confirm()}},
        {"still asking publishes nothing", std::nullopt, {2}, {1}, Phase::confirm(), {false, std::nullopt}},
        {"a reconnected Pad has a new number",
         std::nullopt,
         {3},
         {1, 2},
         Phase::preparing(),
         {false, Phase::confirm()}},
        {"confirmed Pads, gone Pads", std::nullopt, {1}, {1, 2}, Phase::confirm(), {true, std::nullopt}},
        {"nothing holds", std::nullopt, {}, {}, Phase::preparing(), {true, std::nullopt}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(restartPass(c.blocker, c.connected, c.confirmed, c.shown), c.expected) << c.name;
    }
}

TEST(UpdaterPhase, WorkingInEveryPhaseButIdleAndFailed) {
    EXPECT_FALSE(Phase::idle().isWorking());
    EXPECT_FALSE(Phase::failed("x").isWorking());
    EXPECT_TRUE(Phase::downloading(std::nullopt).isWorking());
    EXPECT_TRUE(Phase::downloading(0.5).isWorking());
    EXPECT_TRUE(Phase::preparing().isWorking());
    EXPECT_TRUE(Phase::waiting("x").isWorking());
    EXPECT_TRUE(Phase::confirm().isWorking());
    // The fraction and the phrase are part of equality, so code that publishes only on a changed
    // phase still publishes each new fraction or phrase.
    EXPECT_NE(Phase::downloading(0.5), Phase::downloading(0.6));
    EXPECT_NE(Phase::waiting("a"), Phase::waiting("b"));
}

}  // namespace
