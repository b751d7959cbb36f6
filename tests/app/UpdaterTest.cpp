/*
 * Starts an Updater on a preferences file and fake timers and checks what it logs about its feed,
 * and what its hooks answer before anyone sets them. A feed setting that isn't accepted leaves no
 * line, just like no setting at all.
 */
#include "app/AppModelFixture.h"

#include <fstream>

namespace {

using namespace AppModelTesting;

class UpdaterTest : public AppModelTest {
protected:
    std::vector<std::string> startWithFeed(const std::string& json) {
        // Each call replaces the whole file, so no setting survives from the call before. The
        // temporary stream closes at the end of this statement, before the preferences are read.
        std::ofstream(preferencesFile()) << json;
        Updater updater({std::make_shared<Platform::Preferences>(preferencesFile()),
                         [record = timers] { return std::make_unique<FakeTimer>(record); }});
        std::vector<std::string> lines;
        // Has to be set before start(), which is where the feed line is logged.
        updater.log = [&](const std::string& line) { lines.push_back(line); };
        updater.start();
        return lines;
    }
};

TEST_F(UpdaterTest, StartNamesAFeedOtherThanTheBuiltInOne) {
    using Lines = std::vector<std::string>;
    EXPECT_EQ(startWithFeed("{}"), Lines{});
    EXPECT_EQ(startWithFeed(R"({"bridge.updates.feed": "https://example.org/beta.json"})"),
              Lines{"Updates are read from https://example.org/beta.json (bridge.updates.feed)."});
    // A feed on this machine accepts its test key, when one is stored.
    EXPECT_EQ(startWithFeed(R"({"bridge.updates.feed": "http://localhost:8123/bridge/latest.json",
                                "bridge.updates.testKey": "MCowBQYDK2VwAyEA"})"),
              Lines{"Updates are read from http://localhost:8123/bridge/latest.json (bridge.updates.feed), "
                    "and the test key is accepted."});
    EXPECT_EQ(startWithFeed(R"({"bridge.updates.feed": "http://localhost:8123/bridge/latest.json"})"),
              Lines{"Updates are read from http://localhost:8123/bridge/latest.json (bridge.updates.feed)."});
    // Plain http elsewhere, or another scheme, is not taken.
    EXPECT_EQ(startWithFeed(R"({"bridge.updates.feed": "http://example.org/latest.json"})"), Lines{});
    EXPECT_EQ(startWithFeed(R"({"bridge.updates.feed": "file:///tmp/latest.json"})"), Lines{});
    // A value of the wrong type is ignored like an unaccepted address.
    EXPECT_EQ(startWithFeed(R"({"bridge.updates.feed": true})"), Lines{});
}

TEST_F(UpdaterTest, HooksAnswerTheirDefaultsUntilSet) {
    Updater updater({std::make_shared<Platform::Preferences>(preferencesFile()),
                     [record = timers] { return std::make_unique<FakeTimer>(record); }});
    // An unset hook must still be callable, as the updater's users may leave it alone.
    updater.log("nowhere");
    EXPECT_EQ(updater.restartBlocker(), std::nullopt);
    EXPECT_TRUE(updater.connectedPads().empty());
    EXPECT_TRUE(updater.automaticCheck());
    // Before start() only the started marker is scheduled, no check.
    ASSERT_EQ(timers->running().size(), 1u);
    // The constructor alone has scheduled this timer.
    EXPECT_EQ(timers->running().front().interval, 3s);
}

}  // namespace
