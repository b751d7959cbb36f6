/*
 * Builds a model whose contact with the system goes through small fakes, each writing to and
 * reading from a record that the fixture also holds. A test sets fields of a record to script
 * answers, acts on the model, then reads the record back; since the records are shared, they can
 * still be read after the model is destroyed. Time passes only when a test fires a timer or moves
 * the clock. Work that the model queues or hands to the installer thread is carried out by
 * runQueuedTasks(), so call it before checking results. The model has to go before the fixture
 * members that its services refer to.
 */
#pragma once

// An application model on fakes: a server that records what it is told, timers
// fired by hand, a scripted SoundSwitch, a hand-made MIDI system and USB bus,
// and preferences, projects and backups in a temp folder.

#include "app/AppModel.h"
#include "app/InstallerThread.h"
#include "app/MIDIFakes.h"
#include "mappings/InstallerFixture.h"
#include "platform/Preferences.h"
#include "platform/SystemTestSupport.h"
#include "platform/TestTempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>

namespace AppModelTesting {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Waits until the installer thread has done the jobs given to it so far.
inline void awaitInstallerThread() {
    // Shared: the job may still be inside set_value() when the wait ends.
    const auto reached = std::make_shared<std::promise<void>>();
    // The job is queued behind earlier ones and the caller blocks until it has run. A job that is
    // itself held up therefore holds up the caller too: whatever it waits for has to be released
    // before this is called.
    App::installerThread().start([reached] { reached->set_value(); });
    reached->get_future().wait();
}

// Runs the tasks queued so far, and those they queue, with the installer
// thread's work that they start.
inline void runQueuedTasks() {
    // A finished job can queue a task on the main thread, and that task can start another job, so
    // one pass isn't enough. The count is a fixed bound and not a check for idleness: a chain that
    // hands over more than eight times would be left unfinished.
    for (int i = 0; i < 8; ++i) {
        awaitInstallerThread();
        QCoreApplication::processEvents();
    }
}

// What the server was told; outlives the server.
struct ServerRecord {
    // Guards statuses, which setStatus() appends to and statusCount() reads. A test that looks
    // into the vector directly has to take it as well.
    std::mutex mutex;
    int starts = 0;
    std::vector<BridgeStatus> statuses;
    ModelServer::LogHandler onLog;
    ModelServer::ChangeHandler onChange;

    std::size_t statusCount() {
        std::lock_guard lock(mutex);
        return statuses.size();
    }
};

class FakeServer final : public ModelServer {
public:
    explicit FakeServer(std::shared_ptr<ServerRecord> record) : record_(std::move(record)) {}
    void setCallbacks(LogHandler onLog, ChangeHandler onChange) override {
        record_->onLog = std::move(onLog);
        record_->onChange = std::move(onChange);
    }
    void start() override { ++record_->starts; }
    void setStatus(const BridgeStatus& status) override {
        std::lock_guard lock(record_->mutex);
        record_->statuses.push_back(status);
    }

private:
    std::shared_ptr<ServerRecord> record_;
};

// Timers that fire only when the test says so.
struct TimerRecord {
    struct Entry {
        std::chrono::milliseconds interval{};
        bool repeating = false;
        std::function<void()> fire;
        bool running = false;
    };
    // Keyed by the address of the timer object. An entry appears at the first start() or stop()
    // and goes with the timer's destructor, so an empty map shows that no such timer is still
    // alive.
    std::map<const void*, Entry> timers;

    // Fires every running timer of that interval; false when there is none.
    bool fire(std::chrono::milliseconds interval) {
        // The callbacks are copied out before any is called, because a callback may start, stop or
        // destroy timers and so change the map that is being walked.
        std::vector<std::function<void()>> due;
        for (auto& [id, timer] : timers) {
            // The interval must match exactly: firing 500 ms leaves a timer of 3 s alone, and time
            // doesn't add up over several calls.
            if (!timer.running || timer.interval != interval) continue;
            due.push_back(timer.fire);
            // A single-shot timer is marked stopped before its callback runs. If the callback
            // starts the same timer again, that start therefore stands.
            if (!timer.repeating) timer.running = false;
        }
        for (auto& fire : due) fire();
        return !due.empty();
    }
    std::vector<Entry> running() const {
        std::vector<Entry> result;
        for (const auto& [id, timer] : timers)
            if (timer.running) result.push_back(timer);
        return result;
    }
};

class FakeTimer final : public Platform::Timer {
public:
    explicit FakeTimer(std::shared_ptr<TimerRecord> record) : record_(std::move(record)) {}
    ~FakeTimer() override { record_->timers.erase(this); }
    void start(std::chrono::milliseconds interval, bool repeating, std::function<void()> fire) override {
        // Replaces the whole entry, so starting a running timer again leaves one entry with the
        // new interval and callback.
        record_->timers[this] = {interval, repeating, std::move(fire), true};
    }
    void stop() override { record_->timers[this].running = false; }

private:
    std::shared_ptr<TimerRecord> record_;
};

struct WakeRecord {
    // Empty until the notifier is started and again once it is destroyed. Calling an empty
    // std::function throws, so a test can call this only in between.
    std::function<void()> woke;
};

class FakeWake final : public Platform::WakeNotifier {
public:
    explicit FakeWake(std::shared_ptr<WakeRecord> record) : record_(std::move(record)) {}
    ~FakeWake() override { record_->woke = nullptr; }
    bool start(std::function<void()> woke) override {
        record_->woke = std::move(woke);
        return true;
    }

private:
    std::shared_ptr<WakeRecord> record_;
};

struct LoginRecord {
    bool enabled = false;
    std::optional<std::string> refusal;  // the system's description while it refuses
    std::vector<bool> requests;
};

class FakeLoginItem final : public Platform::LoginItem {
public:
    explicit FakeLoginItem(std::shared_ptr<LoginRecord> record) : record_(std::move(record)) {}
    bool enabled() const override { return record_->enabled; }
    std::optional<std::string> setEnabled(bool on) override {
        // Noted before the refusal is considered, so requests also holds those that were turned
        // down. A refused request leaves enabled as it was.
        record_->requests.push_back(on);
        if (record_->refusal) return record_->refusal;
        record_->enabled = on;
        return std::nullopt;
    }

private:
    std::shared_ptr<LoginRecord> record_;
};

struct OpenerRecord {
    bool soundSwitchInstalled = true;
    bool audioMIDISetupOpens = true;
    bool folderOpens = true;  // false: no file manager
    int audioMIDISetupOpenings = 0;
    int localNetworkOpenings = 0;
    std::vector<fs::path> revealed;
    std::vector<fs::path> launched;
    std::optional<std::string> launchError;  // the system's description while launching fails
    // Runs after the path is added to launched and before the result is returned, so it sees the
    // model in the middle of its launch step.
    std::function<void()> onLaunch;
};

class FakeOpener final : public Platform::Opener {
public:
    explicit FakeOpener(std::shared_ptr<OpenerRecord> record) : record_(std::move(record)) {}
    std::optional<fs::path> soundSwitchApplication() const override {
        if (!record_->soundSwitchInstalled) return std::nullopt;
        return fs::path("/Applications/SoundSwitch.app");
    }
    bool openAudioMIDISetup() override {
        ++record_->audioMIDISetupOpenings;
        return record_->audioMIDISetupOpens;
    }
    bool openLocalNetworkSettings() override {
        ++record_->localNetworkOpenings;
        // Fails whatever the test sets, so the model takes its failure path here; the count still
        // shows that it asked.
        return false;
    }
    bool revealFolder(const fs::path& folder) override {
        record_->revealed.push_back(folder);
        return record_->folderOpens;
    }
    std::optional<std::string> openApplication(const fs::path& application) override {
        // A launch that fails is recorded too: launched lists attempts, and launchError decides
        // how they end.
        record_->launched.push_back(application);
        if (record_->onLaunch) record_->onLaunch();
        return record_->launchError;
    }

private:
    std::shared_ptr<OpenerRecord> record_;
};

// SoundSwitch as the model sees it: its preferences and its process.
struct FakeSoundSwitch final : Platform::SoundSwitchPreferences, Platform::SoundSwitchProcesses {
    std::optional<std::string> path;
    std::vector<std::string> ignored;
    // Affects ignoredMIDIDevicesIfReadable() alone; ignoredMIDIDeviceList() goes on returning the
    // list.
    bool preferencesReadable = true;
    // Mutable so that a quit request can end it at once.
    mutable std::optional<Platform::RunningApplication> running;
    mutable int terminations = 0;
    bool quitsOnTerminate = false;
    // Makes soundSwitchIsRunning() true while runningSoundSwitch() still returns nothing, so the
    // model knows that a copy runs but has no process to ask to quit.
    bool listedOnly = false;        // running, known only by its process name
    std::function<void()> onProbe;  // called whenever the process list is asked

    std::optional<std::string> soundSwitchPath() const override { return path; }
    std::optional<std::int64_t> performanceSceneIndex() const override { return std::nullopt; }
    std::optional<std::vector<std::string>> ignoredMIDIDeviceList() const override { return ignored; }
    std::optional<std::vector<std::string>> ignoredMIDIDevicesIfReadable() const override {
        if (!preferencesReadable) return std::nullopt;
        return ignored;
    }

    std::optional<Platform::RunningApplication> runningSoundSwitch() const override { return running; }
    bool soundSwitchIsRunning() const override {
        // Called before the answer is worked out and on the thread that asks. A hook can thus
        // change the answer or block the caller, and must itself tell the threads apart.
        if (onProbe) onProbe();
        return running.has_value() || listedOnly;
    }
    bool terminate(const Platform::RunningApplication&) const override {
        ++terminations;
        // The process ends inside the request, so the caller's next look already finds it gone.
        // Otherwise it runs on until the test resets running.
        if (quitsOnTerminate) running.reset();
        return running.has_value();
    }
    // Goes by running alone and ignores which process is asked about: putting another process in
    // its place doesn't count as the first one ending.
    bool hasEnded(const Platform::RunningApplication&) const override { return !running; }

    static Platform::RunningApplication process(pid_t pid, std::uint64_t startTime = 1) {
        Platform::RunningApplication app;
        app.pid = pid;
        app.startTime = startTime;
        return app;
    }
};

class AppModelTest : public ::testing::Test {
protected:
    // The home and configuration variables are pointed into the temp folder before any model
    // exists, so that paths derived from them land there and not in the real home.
    AppModelTest() {
        testApp();
        fs::create_directories(root() / "home");
        ::setenv("HOME", (root() / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root() / "home/.config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root() / "home/.local/share").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root() / "home/.cache").c_str(), 1);
    }

    ~AppModelTest() override {
        // The model goes first, then the tasks it left behind are run while the records, the clock
        // and the temp folder they may use still exist.
        model.reset();
        runQueuedTasks();
    }

    const fs::path& root() const { return temp_.path(); }
    fs::path preferencesFile() const { return root() / "app.ostrel.bridge.json"; }
    fs::path backupsRoot() const { return root() / "backups"; }

    // The preferences as stored, read afresh.
    Platform::Preferences storedPreferences() const { return Platform::Preferences(preferencesFile()); }

    // Each call makes new fakes over the same records, so a second model in one test meets the
    // state and the counts left by the first. Tests that loop over cases have to reset those by
    // hand.
    AppModel::Services services() {
        AppModel::Services s;
        s.preferencesFile = preferencesFile();
        s.soundSwitch = {soundSwitch, soundSwitch};
        s.backupsRoot = backupsRoot();
        // Reads the member at each call, so a change to now reaches a model that is already
        // running.
        s.now = [this] { return now; };
        s.server = std::make_unique<FakeServer>(server);
        s.midi = midiSystem.services();
        s.timers = [record = timers] { return std::make_unique<FakeTimer>(record); };
        s.wake = std::make_unique<FakeWake>(wake);
        s.loginItem = std::make_unique<FakeLoginItem>(login);
        s.opener = std::make_unique<FakeOpener>(opener);
        s.bridgeVersion = "1.2";
        return s;
    }

    AppModel& start() {
        // If a model is already there, the new one is made before the old one is destroyed. Tests
        // that must not have both at once reset model first.
        model = std::make_unique<AppModel>(services());
        return *model;
    }

    // Fails the test when no timer of three seconds is running, so a tick can't pass unnoticed
    // without effect.
    void tick() { ASSERT_TRUE(timers->fire(3s)); }

    // The log without its time stamps.
    std::vector<std::string> logTexts() const {
        std::vector<std::string> texts;
        // Cuts through the first "] " only, so a bracket later in the text is kept.
        for (const auto& line : model->log()) texts.push_back(line.substr(line.find("] ") + 2));
        return texts;
    }
    // The lines logged since `count` lines.
    std::vector<std::string> logSince(std::size_t count) const {
        const auto texts = logTexts();
        // The clamp keeps the start within the vector: with 3 texts and a count of 5 it becomes
        // the end, and the result is empty.
        return std::vector<std::string>(texts.begin() + static_cast<std::ptrdiff_t>(std::min(count, texts.size())),
                                        texts.end());
    }

    // A project SoundSwitch can have open, with Ostrel Pad's mappings for `devices`.
    fs::path makeProject(const std::string& name, const std::vector<std::string>& devices = {}) {
        // Without devices the list stays empty and the project gets a mappings file with no
        // installed entries, which is what an install test starts from.
        std::vector<MappingFile::Device> records;
        for (const auto& device : devices) records.push_back(InstallerTesting::installed(device));
        const fs::path project = root() / "shows" / name;
        InstallerTesting::writeBytes(project / "recordable" / InstallerTesting::kMappingsName,
                                     InstallerTesting::mappingsFile(records).serialized());
        InstallerTesting::writeBytes(project / "recordable" / "f87a4dfc2a52298e7e4f71fa8a89395a.dat",
                                     {0xEF, 0xBE, 0xAD, 0xDE, 0x02});
        return project;
    }

    static Platform::USBDevice iPad(std::string name) { return {0x05AC, std::move(name)}; }

    // Declared first, so it is destroyed last: the folder outlives the model and the fakes.
    TestTempFolder temp_{"appmodel"};
    // A fixed moment, 18,250 days after the clock's epoch. It stands still until a test adds to
    // it, which is needed wherever two backups have to differ in date.
    std::chrono::system_clock::time_point now{std::chrono::hours(24 * 365 * 50)};
    std::shared_ptr<FakeSoundSwitch> soundSwitch = std::make_shared<FakeSoundSwitch>();
    std::shared_ptr<ServerRecord> server = std::make_shared<ServerRecord>();
    std::shared_ptr<TimerRecord> timers = std::make_shared<TimerRecord>();
    std::shared_ptr<WakeRecord> wake = std::make_shared<WakeRecord>();
    std::shared_ptr<LoginRecord> login = std::make_shared<LoginRecord>();
    std::shared_ptr<OpenerRecord> opener = std::make_shared<OpenerRecord>();
    FakeMIDISystem midiSystem;
    std::unique_ptr<AppModel> model;
};

}  // namespace AppModelTesting
