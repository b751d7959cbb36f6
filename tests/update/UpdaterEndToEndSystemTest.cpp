// The whole update, with real processes: an application directory of version
// 1.0 running the real Updater and the real relaunch helper, a 2.0 release
// packed, signed with a key made here and served from 127.0.0.1. 1.0 updates
// itself, the helper swaps and starts 2.0, which reports its start; then a
// start that fails is rolled back to 1.0, which skips 2.0 from then on.

#include "platform/Preferences.h"
#include "system/ProcessHandle.h"
#include "update/AppBundle.h"
#include "update/UpdateInstaller.h"

#include "LoopbackHttpServer.h"
#include "TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <thread>

namespace {

using namespace UpdateTest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Json = nlohmann::json;

std::string fileBytes(const Path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class UpdaterEndToEnd : public testing::Test {
protected:
    IsolatedHome home;
    LoopbackHttpServer server;
    KeyPair key;
    Path apps = home.root() / "Applications";
    Path installed = apps / "Ostrel Bridge.app";
    Path reportFile = home.root() / "report.jsonl";

    void SetUp() override {
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        setenv("OSTREL_TEST_REPORT", reportFile.c_str(), 1);
        const std::string program = fileBytes(OSTREL_UPDATER_TEST_APP);
        ASSERT_FALSE(program.empty());
        // The release: 2.0, the same program, the running copy's team.
        TarBuilder image;
        image.directory("Ostrel Bridge.app/")
            .directory("Ostrel Bridge.app/Contents/")
            .file("Ostrel Bridge.app/Contents/Info.plist", infoPlistText("app.ostrel.bridge", "2.0", "TEAM1234"))
            .directory("Ostrel Bridge.app/Contents/MacOS/")
            .file("Ostrel Bridge.app/Contents/MacOS/Ostrel Bridge", program, 0755);
        const Bytes bytes = image.bytes();
        const Json feed = {{"version", "2.0"},
                           {"sha256", sha256Hex(bytes)},
                           {"size", bytes.size()},
                           {"signature", key.sign(bytes)},
                           {"url", server.url("/OstrelBridge-2.0.tar")}};
        server.set("/latest.json", {200, {}, feed.dump()});
        server.set("/OstrelBridge-2.0.tar", {200, {}, std::string(bytes.begin(), bytes.end())});

        Platform::Preferences preferences;
        preferences.setText("bridge.updates.feed", server.url("/latest.json"));
        preferences.setText("bridge.updates.testKey", key.publicKey());
    }

    void TearDown() override {
        unsetenv("OSTREL_TEST_REPORT");
        // Whatever still runs was started by this test (directly or handed over).
        for (const auto& entry : reports()) {
            if (entry.contains("pid")) kill(entry["pid"].get<pid_t>(), SIGKILL);
        }
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
    }

    void install10() {
        fs::remove_all(installed);
        writeInfoPlist(installed, "app.ostrel.bridge", "1.0", "TEAM1234");
        fs::create_directories(installed / "Contents" / "MacOS");
        fs::copy_file(OSTREL_UPDATER_TEST_APP, AppBundle::executable(installed));
    }

    std::vector<Json> reports() const {
        std::vector<Json> entries;
        std::istringstream lines(readText(reportFile));
        for (std::string line; std::getline(lines, line);) entries.push_back(Json::parse(line));
        return entries;
    }

    // The first report of that event from that version, waiting up to the limit.
    std::optional<Json> waitForReport(const std::string& event, const std::string& version,
                                      std::chrono::seconds limit = 45s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (fs::exists(reportFile)) {
                for (const Json& entry : reports()) {
                    if (entry.value("event", "") == event && entry.value("version", "") == version) return entry;
                }
            }
            while (waitpid(-1, nullptr, WNOHANG) > 0) {
            }
            std::this_thread::sleep_for(50ms);
        }
        return std::nullopt;
    }

    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        for (const Json& entry : reports()) {
            if (entry.contains("log")) lines.push_back(entry["log"]);
        }
        return lines;
    }

    // Waits until nothing but the installed copy is left beside it (the helper's clean-up).
    bool onlyInstalledLeft(std::chrono::seconds limit = 30s) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            std::size_t count = 0;
            for ([[maybe_unused]] const auto& entry : fs::directory_iterator(apps)) ++count;
            if (count == 1) return true;
            while (waitpid(-1, nullptr, WNOHANG) > 0) {
            }
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    void launch() { System::ProcessHandle::spawn(AppBundle::executable(installed), {"Ostrel Bridge"}); }
};

TEST_F(UpdaterEndToEnd, OnePointOhUpdatesToTwoAndAFailedStartIsRolledBack) {
    install10();
    launch();
    const auto offered = waitForReport("offered", "1.0");
    ASSERT_TRUE(offered) << readText(reportFile);
    const auto started = waitForReport("launched", "2.0");
    ASSERT_TRUE(started) << readText(reportFile);
    EXPECT_EQ((*started)["updatedFrom"], "1.0");
    ASSERT_TRUE(waitForReport("settled", "2.0")) << readText(reportFile);
    // 2.0 reported its start, so the helper kept it and removed the old copy.
    ASSERT_TRUE(onlyInstalledLeft()) << readText(reportFile);
    EXPECT_EQ(AppBundle::readInfo(installed)->version, "2.0");
    const auto lines = logLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Ostrel Bridge 2.0 is downloaded and checked."), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Restarting into Ostrel Bridge 2.0…"), lines.end());

    // The rollback: 2.0 is told not to report its start.
    fs::remove(reportFile);
    install10();
    Platform::Preferences(Platform::Preferences::defaultFile()).setBoolean("bridge.updates.failNextStart", true);
    launch();
    const auto failing = waitForReport("launched", "2.0");
    ASSERT_TRUE(failing) << readText(reportFile);
    EXPECT_TRUE((*failing)["updatedFrom"].is_null());
    EXPECT_FALSE((*failing)["failNextStart"].get<bool>());
    const auto rolledBack = waitForReport("checked", "1.0", 60s);
    ASSERT_TRUE(rolledBack) << readText(reportFile);
    EXPECT_EQ((*rolledBack)["failedUpdate"], "2.0");
    EXPECT_EQ((*rolledBack)["skipped"], "2.0");
    EXPECT_TRUE((*rolledBack)["available"].is_null());  // the automatic check offers nothing
    ASSERT_TRUE(onlyInstalledLeft());
    EXPECT_EQ(AppBundle::readInfo(installed)->version, "1.0");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
