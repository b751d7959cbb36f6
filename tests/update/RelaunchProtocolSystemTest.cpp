// The relaunch protocol end to end, with real processes: a stand-in app (1.0
// installed, 2.0 staged) plays the parent, the helper and the launched copies.
// The test process is a child subreaper, so the helper is handed to it when
// the parent ends and its exit status can be collected.

#include "system/ProcessHandle.h"
#include "update/AppBundle.h"
#include "update/UpdateInstaller.h"
#include "update/Uuid.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <thread>

namespace {

using namespace UpdateTest;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Waits for a child (or an orphan handed to us) to end; its exit status, or
// -1 when it is still running after the limit.
int waitForExit(pid_t pid, std::chrono::seconds limit = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (ended < 0) return -2;
        std::this_thread::sleep_for(20ms);
    }
    return -1;
}

struct RelaunchProtocol : testing::Test {
    IsolatedHome home;
    Path apps = home.root() / "Applications";
    Path installed = apps / "Ostrel Bridge.app";
    Path staged = apps / (".Ostrel Bridge update " + Uuid::make() + ".app");
    Path log = home.root() / "protocol.log";
    std::string token = Uuid::make();

    void SetUp() override {
        ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
        setenv("OSTREL_STANDIN_LOG", log.c_str(), 1);
        makeApp(installed, "1.0", "normal");
    }

    void TearDown() override {
        // End the copies that still run, then collect every process handed to us.
        for (const pid_t pid : appProcesses()) {
            if (auto process = System::ProcessHandle::open(pid)) process->signal(SIGKILL);
        }
        while (waitpid(-1, nullptr, 0) > 0) {
        }
        unsetenv("OSTREL_STANDIN_LOG");
    }

    static void makeApp(const Path& bundle, const std::string& version, const std::string& behaviour) {
        writeInfoPlist(bundle, "app.ostrel.bridge", version, "TEAM1234");
        writeText(bundle / "Contents" / "Resources" / "behaviour", behaviour);
        fs::create_directories(bundle / "Contents" / "MacOS");
        fs::copy_file(OSTREL_STANDIN_APP, AppBundle::executable(bundle));
    }

    std::vector<std::string> lines() const {
        std::istringstream text(readText(log));
        std::vector<std::string> result;
        for (std::string line; std::getline(text, line);) result.push_back(line);
        return result;
    }

    // Lines of launched copies without their process ids: "2.0 --updated-from …".
    // A copy started just before the helper ended may still be on its way:
    // its line is waited for, up to a limit.
    std::vector<std::string> launches(std::size_t expected = 0) const {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (appProcesses().size() < expected && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        std::vector<std::string> result;
        for (const auto& line : lines()) {
            if (line.starts_with("app ")) {
                const auto afterPid = line.find(' ', 4);
                result.push_back(line.substr(afterPid + 1));
            }
        }
        return result;
    }

    std::vector<pid_t> appProcesses() const {
        std::vector<pid_t> result;
        for (const auto& line : lines()) {
            if (line.starts_with("app ")) result.push_back(std::stoi(line.substr(4)));
        }
        return result;
    }

    // Plays the parent that swaps (or quits without swapping); returns the helper's exit status.
    int runUpdate(const std::string& parentAction = "swap", const std::string& to = "2.0") {
        auto parent = System::ProcessHandle::spawn(
            AppBundle::executable(installed),
            {AppBundle::executable(installed).string(), "--test-parent", staged.string(), token, parentAction, to});
        EXPECT_EQ(waitForExit(parent.pid()), 0);
        const auto all = lines();
        EXPECT_FALSE(all.empty());
        if (all.empty() || !all[0].starts_with("helper ")) return -3;
        return waitForExit(std::stoi(all[0].substr(7)));
    }

    std::set<std::string> besideTheApp() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(apps)) names.insert(entry.path().filename().string());
        return names;
    }

    bool readyFolderIsEmpty() const {
        return !fs::exists(UpdateInstaller::readyFolder()) ||
               fs::directory_iterator(UpdateInstaller::readyFolder()) == fs::directory_iterator();
    }
};

TEST_F(RelaunchProtocol, KeepsTheNewVersionThatStarts) {
    makeApp(staged, "2.0", "normal");
    EXPECT_EQ(runUpdate(), 0);
    EXPECT_EQ(AppBundle::version(installed), ReleaseVersion::parse("2.0"));
    EXPECT_EQ(besideTheApp(), std::set<std::string>{"Ostrel Bridge.app"});
    EXPECT_EQ(launches(), std::vector<std::string>{"2.0 --updated-from 1.0 --update-token " + token});
    EXPECT_TRUE(readyFolderIsEmpty());
}

// "exit": the new version ends at once; "silent": it runs but never reports its start.
struct RelaunchRollback : RelaunchProtocol, testing::WithParamInterface<const char*> {};

TEST_P(RelaunchRollback, RestoresAndRelaunchesTheOldVersion) {
    makeApp(staged, "2.0", GetParam());
    EXPECT_EQ(runUpdate(), 0);
    EXPECT_EQ(AppBundle::version(installed), ReleaseVersion::parse("1.0"));
    EXPECT_EQ(besideTheApp(), std::set<std::string>{"Ostrel Bridge.app"});
    EXPECT_EQ(launches(2),
              (std::vector<std::string>{"2.0 --updated-from 1.0 --update-token " + token, "1.0 --update-failed 2.0"}));
    EXPECT_FALSE(fs::exists(UpdateInstaller::helperMarker(token)));
}

INSTANTIATE_TEST_SUITE_P(NewVersion, RelaunchRollback, testing::Values("exit", "silent"));

TEST_F(RelaunchProtocol, EndsWithOneWhenTheSwapBackFails) {
    makeApp(staged, "2.0", "sabotage");
    EXPECT_EQ(runUpdate(), 1);
    EXPECT_EQ(AppBundle::version(installed), ReleaseVersion::parse("2.0"));
    EXPECT_EQ(launches(), std::vector<std::string>{"2.0 --updated-from 1.0 --update-token " + token});
    EXPECT_FALSE(fs::exists(UpdateInstaller::helperMarker(token)));
}

TEST_F(RelaunchProtocol, WatchesACopyThatAlreadyRunsInsteadOfOpeningAnother) {
    makeApp(staged, "2.0", "late");
    EXPECT_EQ(runUpdate("swapopen"), 0);
    EXPECT_EQ(AppBundle::version(installed), ReleaseVersion::parse("2.0"));
    EXPECT_EQ(launches(1), std::vector<std::string>{"2.0"});
    EXPECT_EQ(besideTheApp(), std::set<std::string>{"Ostrel Bridge.app"});
}

TEST_F(RelaunchProtocol, EveryWayTheNewVersionCanFail) {
    const std::string updated = "2.0 --updated-from 1.0 --update-token " + token;
    const std::string failed = "1.0 --update-failed 2.0";
    struct Case {
        const char* behaviour;  // of the new version, see StandInApp.cpp
        std::string to;         // the version the parent asks the helper for
        bool launchable;        // the new version's program can be started
        int status;
        const char* version;  // installed at the end
        std::vector<std::string> launches;
        bool terminationIgnored = false;
    };
    const Case cases[] = {
        {"normal", "2.0.0", true, 0, "2.0", {updated}},       // the same version, written longer
        {"stale", "2.0", true, 0, "1.0", {updated, failed}},  // a marker from before the start counts for nothing
        {"stubborn", "2.0", true, 0, "1.0", {updated, failed}, true},  // SIGKILL once SIGTERM was ignored
        {"normal", "2.0", false, 0, "1.0", {failed}},                  // never started: swapped back without a stop
        {"breakold", "2.0", true, 1, "1.0", {updated}},                // the old copy doesn't start again either
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.behaviour) + " " + c.to);
        fs::remove(log);
        makeApp(staged, "2.0", c.behaviour);
        if (!c.launchable) fs::permissions(AppBundle::executable(staged), fs::perms::owner_read);
        EXPECT_EQ(runUpdate("swap", c.to), c.status);
        EXPECT_EQ(AppBundle::version(installed), ReleaseVersion::parse(c.version));
        EXPECT_EQ(launches(c.launches.size()), c.launches);
        const auto all = lines();
        EXPECT_EQ(std::count(all.begin(), all.end(), "SIGTERM ignored"), c.terminationIgnored ? 1 : 0);
        EXPECT_EQ(besideTheApp(), std::set<std::string>{"Ostrel Bridge.app"});

        // Back to 1.0 alone for the next case.
        for (const pid_t pid : appProcesses()) {
            if (auto process = System::ProcessHandle::open(pid)) process->signal(SIGKILL);
        }
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        for (const auto& entry : fs::directory_iterator(apps)) fs::remove_all(entry.path());
        makeApp(installed, "1.0", "normal");
        staged = apps / (".Ostrel Bridge update " + Uuid::make() + ".app");
    }
}

TEST_F(RelaunchProtocol, DoesNothingWhenTheParentQuitsWithoutSwapping) {
    makeApp(staged, "2.0", "normal");
    EXPECT_EQ(runUpdate("quit"), 0);
    EXPECT_EQ(AppBundle::version(installed), ReleaseVersion::parse("1.0"));
    EXPECT_EQ(AppBundle::version(staged), ReleaseVersion::parse("2.0"));
    EXPECT_TRUE(launches().empty());
    EXPECT_TRUE(readyFolderIsEmpty());
}

TEST_F(RelaunchProtocol, AHelperCommandLineNeverReachesTheApplication) {
    const std::string executable = AppBundle::executable(installed).string();
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{executable, "--update-helper", "1"},
          std::vector<std::string>{executable, "--updated-from", "0.9", "--update-helper"}}) {
        auto process = System::ProcessHandle::spawn(executable, arguments);
        EXPECT_EQ(waitForExit(process.pid()), 2);
    }
    EXPECT_TRUE(lines().empty());
    EXPECT_FALSE(fs::exists(UpdateInstaller::readyFolder()));
}

}  // namespace
