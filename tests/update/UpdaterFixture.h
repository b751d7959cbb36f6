/*
 * Lets a test drive an Updater step by step and see what it did. SetUp installs a 1.0 bundle and
 * points the preferences at the loopback server; a test then publishes a release with
 * serveRelease, builds the updater with make and finds the release with offer. The updater's
 * callbacks write into the fixture's members, which the test reads after waitFor has run the event
 * loop. Timers don't run on their own: a test fires them by interval.
 */
#pragma once

// An Updater on this machine's file system, inside a temporary home, reading
// its feed from a loopback HTTP server: timers fired by hand, a stand-in
// relaunch helper (a sleeping process that reports ready unless told not to),
// recorded log lines, opened addresses and quit requests.

#include "update/AppBundle.h"
#include "update/UpdateInstaller.h"
#include "update/Updater.h"

#include "LoopbackHttpServer.h"
#include "TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>
#include <signal.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <thread>

// Readable phases in test failures.
inline void PrintTo(const UpdaterInterface::Phase& phase, std::ostream* out) {
    // Indexed by the numeric value of Phase::Kind, so the names must keep the order of its
    // enumerators.
    static const char* const names[] = {"idle", "downloading", "preparing", "waiting", "confirm", "failed"};
    *out << names[static_cast<int>(phase.kind)];
    if (phase.fraction) *out << " " << *phase.fraction;
    if (!phase.text.empty()) *out << " \"" << phase.text << "\"";
}

namespace UpdateTest {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A timer the test fires by hand.
struct ManualTimers {
    // Shared by a Timer and the records list, so a record outlives its timer and can still be
    // inspected or skipped.
    struct Record {
        std::chrono::milliseconds interval{0};
        bool repeating = false;
        bool running = false;
        std::function<void()> fire;
    };
    std::vector<std::shared_ptr<Record>> records;

    class Timer final : public Platform::Timer {
    public:
        explicit Timer(std::shared_ptr<Record> record) : record_(std::move(record)) {}
        // The record stays in the list after its timer is gone; clearing the flag keeps fire()
        // from calling into a destroyed owner.
        ~Timer() override { record_->running = false; }
        void start(std::chrono::milliseconds interval, bool repeating, std::function<void()> fire) override {
            *record_ = {interval, repeating, true, std::move(fire)};
        }
        void stop() override { record_->running = false; }

    private:
        std::shared_ptr<Record> record_;
    };

    // The returned function holds a pointer to this object, which must outlive it. Records are
    // appended in the order the timers are made.
    std::function<std::unique_ptr<Platform::Timer>()> factory() {
        return [this] {
            records.push_back(std::make_shared<Record>());
            return std::make_unique<Timer>(records.back());
        };
    }

    // Fires every running timer of that interval once.
    void fire(std::chrono::milliseconds interval) {
        // A callback may create timers, and growing records would invalidate the iteration; timers
        // made meanwhile are not fired in this pass.
        const auto copy = records;
        for (const auto& record : copy) {
            // Intervals are compared for equality, not elapsed: fire(5ms) leaves a 10 ms timer
            // alone.
            if (!record->running || record->interval != interval) continue;
            // A one-shot is marked stopped before its callback runs, so later calls skip it until
            // it is started again.
            if (!record->repeating) record->running = false;
            record->fire();
        }
    }
};

// Runs the event loop until the condition holds or the limit passes.
inline bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 15s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so one that already holds returns true without
    // processing events, even with a zero limit.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Gives the processor to the server's and other threads instead of spinning.
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The member order matters: paths derive from home, and updater comes last so that it is destroyed
// before the members its callbacks refer to.
class UpdaterFixture : public testing::Test {
protected:
    IsolatedHome home;
    LoopbackHttpServer server;
    KeyPair key;
    ManualTimers timers;
    Path apps = home.root() / "Applications";
    Path installed = apps / "Ostrel Bridge.app";
    std::shared_ptr<Platform::Preferences> preferences =
        std::make_shared<Platform::Preferences>(home.root() / "preferences.json");
    std::vector<std::string> arguments{"Ostrel Bridge"};
    std::vector<std::string> lines;
    std::vector<std::string> opened;
    int quits = 0;
    std::optional<std::string> blocker;
    Updater::PadSet pads;
    // Set to false before an update to get a helper that runs but never marks itself ready.
    bool helperReports = true;
    std::vector<pid_t> helpers;
    // Empty until the updater starts a helper, so it also tells whether one was started.
    std::optional<std::vector<std::string>> helperCommand;
    // Read once per test and then fixed; the updater's clock moves only when a test changes this.
    std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
    std::unique_ptr<Updater> updater;

    // No updater is made here, so a test can still change arguments, preferences or services
    // first.
    void SetUp() override {
        makeApp(installed, "1.0");
        preferences->setText("bridge.updates.feed", server.url("/latest.json"));
        preferences->setText("bridge.updates.testKey", key.publicKey());
    }

    void TearDown() override {
        // The updater goes first, while the members its callbacks use still exist; the sleeping
        // helpers are killed afterwards.
        updater.reset();
        for (const pid_t pid : helpers) kill(pid, SIGKILL);
    }

    static void makeApp(const Path& bundle, const std::string& version) {
        writeInfoPlist(bundle, "app.ostrel.bridge", version, "TEAM1234");
        // A script with only its interpreter line: it can be executed and does nothing.
        writeText(AppBundle::executable(bundle), "#!/bin/sh\n");
        fs::permissions(AppBundle::executable(bundle), fs::perms::owner_all);
    }

    // Arguments are copied at the time of the call, so change them before make(). A test can also
    // adjust the returned services and pass them to make().
    Updater::Services services() {
        Updater::Services s;
        s.preferences = preferences;
        s.timers = timers.factory();
        s.arguments = arguments;
        s.bundle = installed;
        s.systemVersion = "2.36";
        s.openURL = [this](const std::string& address) {
            opened.push_back(address);
            return true;
        };
        s.quit = [this] { ++quits; };
        s.now = [this] { return now; };
        s.team = [](const Path& bundle) { return UpdateInstaller::runningTeam(bundle); };
        s.startHelper = [this](const Path&, const Path& installedApp, const Path& old, const std::string& from,
                               const std::string& to, const std::string& token) {
            // The order is installed app, old copy, from version, to version, token; the first
            // path parameter is not recorded.
            helperCommand = std::vector<std::string>{installedApp.string(), old.string(), from, to, token};
            System::ProcessHandle process = System::ProcessHandle::spawn("/bin/sleep", {"sleep", "60"});
            helpers.push_back(process.pid());
            // The ready mark is set before the process is returned, so the updater finds it at its
            // first look.
            if (helperReports) UpdateInstaller::markHelperReady(token);
            return process;
        };
        s.timing.restartPass = 5ms;
        s.timing.helperPause = 1ms;
        // Two seconds in place of the product's 60, so that a stalled transfer ends within
        // waitFor's 15.
        s.timing.transfer.stall = 2s;
        return s;
    }

    Updater& make() { return make(services()); }
    Updater& make(Updater::Services s) {
        // The new updater is constructed before a previous one is destroyed. The hooks below are
        // attached afterwards, so lines logged during construction are not in lines.
        updater = std::make_unique<Updater>(std::move(s));
        updater->log = [this](const std::string& line) { lines.push_back(line); };
        updater->restartBlocker = [this] { return blocker; };
        updater->connectedPads = [this] { return pads; };
        return *updater;
    }

    // Serves a feed for the image, signed with the test key unless told otherwise.
    void serveRelease(const std::string& version, const Bytes& image, bool signedImage = true,
                      std::optional<std::string> sha = std::nullopt) {
        // The hash and size describe the served bytes unless sha overrides the hash, which lets a
        // feed disagree with its image.
        nlohmann::ordered_json feed = {{"version", version},
                                       {"sha256", sha ? *sha : sha256Hex(image)},
                                       {"size", image.size()},
                                       {"url", server.url("/image.tar")}};
        // Without signedImage the key is absent from the feed, not empty.
        if (signedImage) feed["signature"] = key.sign(image);
        LoopbackHttpServer::Response feedResponse;
        feedResponse.body = feed.dump();
        server.set("/latest.json", feedResponse);
        LoopbackHttpServer::Response imageResponse;
        imageResponse.body.assign(image.begin(), image.end());
        server.set("/image.tar", imageResponse);
    }

    void serveRelease(const std::string& version) { serveRelease(version, appImage(version).bytes()); }

    // Offers what the feed holds, through a manual check.
    void offer() {
        updater->check(true);
        // A failed ASSERT returns only from offer(), not from the calling test, which goes on
        // unless it checks for the failure.
        ASSERT_TRUE(waitFor([&] { return !updater->checking(); }));
        ASSERT_TRUE(updater->available().has_value()) << (updater->checkResult() ? updater->checkResult()->text : "");
    }

    bool settled() const { return !updater->isWorking(); }

    std::vector<Path> cacheEntries() const {
        std::vector<Path> entries;
        // With an error code, a cache folder that doesn't exist yet gives an empty list instead of
        // an exception.
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(UpdateInstaller::cacheFolder(), error))
            entries.push_back(entry.path());
        return entries;
    }

    std::vector<Path> besideInstalled() const {
        // Holds bare file names and includes the installed bundle, so a tidy folder gives one
        // entry, not none.
        std::vector<Path> entries;
        for (const auto& entry : fs::directory_iterator(apps)) entries.push_back(entry.path().filename());
        return entries;
    }
};

}  // namespace UpdateTest
