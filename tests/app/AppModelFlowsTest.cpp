/*
 * Takes the model's install, restore, restart and open flows through their waits, failures and
 * interruptions. A flow asks SoundSwitch to quit, waits in half-second timers until it has gone,
 * does its file work on the installer thread and then launches SoundSwitch again. advance() lets
 * one such wait pass, while a Gate stops the installer thread in the middle so that a test can
 * look at the model or destroy it there. Checks cover the message, log, files, backups and
 * launches, and that the model is idle again. Tests that loop over cases clear the shared records
 * between rounds, since these outlive each model.
 */
#include "app/AppModelFixture.h"
#include "platform/TimeStyle.h"

#include <QThread>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// GoogleTest finds this by argument-dependent lookup when a comparison of messages fails, so it
// has to stay in the namespace of AppModelInterface and outside the unnamed one below.
inline void PrintTo(const AppModelInterface::Message& message, std::ostream* out) {
    *out << "(" << message.text << ", " << (message.isError ? "error" : "not an error") << ")";
}

namespace {

using namespace AppModelTesting;

using Message = AppModel::Message;

// Names the device that startWithProject() ticks; the two have to change together.
const std::string installedMessage = "Installed for “USB Pad”. A backup was saved first.";
const std::string didntClose =
    "SoundSwitch didn’t close within 30 s (it may be asking something). Nothing was written. If it closes later, "
    "open it again and try again.";

class AppModelFlowsTest : public AppModelTest {
protected:
    // A model whose open project lacks the mappings of the one ticked device.
    void startWithProject(const std::string& name = "Club") {
        // Made without devices, so the plan for the ticked one has something to write. Tests that
        // loop pass a different name each round, which gives every round an untouched project
        // folder.
        project = makeProject(name);
        soundSwitch->path = project.string();
        start();
        model->setDevices({"USB Pad"});
        // Without a pending write an install would have nothing to do, and the tests built on this
        // would check the wrong path.
        ASSERT_TRUE(model->plan() && model->plan()->needsWrite());
    }

    std::vector<std::uint8_t> mappingsBytes() const {
        return InstallerTesting::readBytes(project / "recordable" / InstallerTesting::kMappingsName);
    }

    // One half-second wait passes; false when no flow was waiting.
    bool advance() {
        // Firing the timer only wakes the flow; the tasks run next carry it to its following wait
        // or to its end, installer work included. Don't call this while a gate is closed, because
        // it would block on the installer thread.
        if (!timers->fire(500ms)) return false;
        runQueuedTasks();
        return true;
    }

    void expectIdle() const {
        EXPECT_FALSE(model->busy());
        EXPECT_FALSE(model->restartingSoundSwitch());
        EXPECT_EQ(model->progress(), std::nullopt);
    }

    // Notes the progress each time the model looks at SoundSwitch's process or
    // launches it, so the steps a flow went through can be read afterwards.
    // (The installer's own look on its thread does not count.)
    void followProgress() {
        // The hooks hold the trail as well as the fixture, so it stays valid for as long as either
        // hook is set. Each call begins a new trail.
        auto trail = std::make_shared<std::vector<std::string>>();
        auto note = [this, trail] {
            // The installer also asks for the process list, from its own thread. Reading the model
            // there would race with the main thread.
            if (QThread::currentThread() != testApp().thread()) return;
            if (!model) return;  // while it is made or let go
            // Empty progress is skipped and repeats in a row are merged, so many looks during one
            // step give one entry: closing, closing, installing is kept as closing, installing.
            const std::string step = model->progress().value_or("");
            if (!step.empty() && (trail->empty() || trail->back() != step)) trail->push_back(step);
        };
        // Two hooks are needed because the last step is seen only at the launch, while the earlier
        // ones are seen when the process list is asked.
        soundSwitch->onProbe = note;
        opener->onLaunch = note;
        trail_ = trail;
    }
    std::vector<std::string> progressTrail() const { return trail_ ? *trail_ : std::vector<std::string>{}; }

    fs::path project;
    std::shared_ptr<std::vector<std::string>> trail_;
};

// installNow, restartSoundSwitch and openSoundSwitch at once: the first holds
// the flags before it waits, so the others do nothing.
TEST_F(AppModelFlowsTest, ASecondFlowWhileOneWaitsDoesNothing) {
    startWithProject();
    // quitsOnTerminate stays false, so the first install is still waiting when the other three
    // calls come.
    soundSwitch->running = FakeSoundSwitch::process(42);

    model->installNow(true);
    // Both flags are up as soon as installNow() returns, before any queued task has run. That is
    // what turns the following calls away.
    EXPECT_TRUE(model->busy());
    EXPECT_TRUE(model->restartingSoundSwitch());
    model->restartSoundSwitch();
    model->openSoundSwitch();
    model->installNow(true);
    // No timer is fired here, so the first flow stays in its wait, and anything the other calls
    // had queued would show up in the checks below.
    runQueuedTasks();

    EXPECT_EQ(soundSwitch->terminations, 1);
    EXPECT_TRUE(opener->launched.empty());
    EXPECT_EQ(model->progress(), "Closing SoundSwitch…");
    EXPECT_EQ(logSince(0), (std::vector<std::string>{"Closing SoundSwitch to write its files…"}));

    // Ending the process isn't noticed by itself: the flow looks again only when its current wait
    // is over.
    soundSwitch->running.reset();
    ASSERT_TRUE(advance());
    EXPECT_EQ(opener->launched, std::vector<fs::path>{"/Applications/SoundSwitch.app"});
    EXPECT_EQ(model->message(), (Message{installedMessage, false}));
    expectIdle();
    // With the flow finished no half-second timer is left, so there is nothing to advance.
    EXPECT_FALSE(advance());
}

// SoundSwitch has 60 half-second waits to quit, checked right after the
// request and after each of the first 59 waits.
TEST_F(AppModelFlowsTest, SoundSwitchMustQuitWithinThirtySeconds) {
    struct Row {
        std::optional<double> quitsAt;  // seconds after the request; none: never
        int waits;
        bool writes;
    };
    // The rows lie around the limit. At 29.5 s the process is gone for the check after wait 59, so
    // the files are written. At 29.75 s it goes during wait 60, after which there is no further
    // check, so the install gives up as if it had not quit at all.
    const std::vector<Row> rows{
        {0.0, 0, true}, {10.0, 20, true}, {29.5, 59, true}, {29.75, 60, false}, {std::nullopt, 60, false},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.quitsAt ? std::to_string(*row.quitsAt) + " s" : "never");
        model.reset();
        opener->launched.clear();
        soundSwitch->terminations = 0;
        startWithProject("Club " + std::to_string(i));
        const auto before = mappingsBytes();
        const std::size_t backups = model->backups().size();
        soundSwitch->running = FakeSoundSwitch::process(42);
        // An empty quitsAt doesn't equal 0.0, so this is true for the first row alone. There the
        // process ends within the request and the flow doesn't wait even once.
        soundSwitch->quitsOnTerminate = row.quitsAt == 0.0;

        model->installNow(true);
        int waits = 0;
        // One round more than the 60 waits allowed, so that a flow waiting too long would be
        // counted as 61 instead of passing.
        for (int k = 1; k <= 61; ++k) {
            // Round k stands for the time from (k - 1) * 0.5 to k * 0.5 seconds, with the end
            // included. For 10.0 s that is k = 20, from 9.5 to 10.0, so the process goes just
            // before the 20th wait ends and the flow sees it right after.
            if (row.quitsAt && *row.quitsAt > (k - 1) * 0.5 && *row.quitsAt <= k * 0.5) soundSwitch->running.reset();
            if (!advance()) break;
            ++waits;
        }
        // Needed for the row without waits: its first advance() finds no timer and returns before
        // running any task, so the install is carried out only here.
        runQueuedTasks();

        EXPECT_EQ(waits, row.waits);
        EXPECT_EQ(soundSwitch->terminations, 1);
        expectIdle();
        if (row.writes) {
            EXPECT_EQ(model->message(), (Message{installedMessage, false}));
            EXPECT_NE(mappingsBytes(), before);
            EXPECT_FALSE(model->plan()->needsWrite());
            // Counted against the number taken before the install, so backups left by earlier rows
            // don't matter.
            EXPECT_EQ(model->backups().size(), backups + 1);
            EXPECT_EQ(opener->launched.size(), 1U);
        } else {
            EXPECT_EQ(model->message(), (Message{didntClose, true}));
            EXPECT_EQ(mappingsBytes(), before);
            EXPECT_EQ(model->backups().size(), backups);
            EXPECT_TRUE(opener->launched.empty());
            EXPECT_EQ(logTexts().back(), "SoundSwitch didn’t close: nothing written.");
        }
        soundSwitch->quitsOnTerminate = false;
    }
}

TEST_F(AppModelFlowsTest, InstallStepsAndOutcomes) {
    struct Row {
        std::string name;
        bool running;
        std::optional<std::string> launchError;
        // The steps as followProgress() noted them, with repeats merged.
        std::vector<std::string> progress;
        Message message;
        // Each entry is the start of a line, because a backup's name follows "Backup: " and isn't
        // known beforehand.
        std::vector<std::string> log;
    };
    const std::vector<Row> rows{
        {"closes and reopens SoundSwitch",
         true,
         std::nullopt,
         {"Closing SoundSwitch…", "Installing…", "Opening SoundSwitch…"},
         {installedMessage, false},
         {"Closing SoundSwitch to write its files…", "Installed for USB Pad. Backup: "}},
        {"reopening fails",
         true,
         "No such file or directory",
         {"Closing SoundSwitch…", "Installing…", "Opening SoundSwitch…"},
         {installedMessage + " SoundSwitch didn’t open again: open it by hand.", true},
         {"Closing SoundSwitch to write its files…",
          "Installed for USB Pad. Backup: ", "Couldn’t open SoundSwitch: No such file or directory"}},
        {"SoundSwitch already closed",
         false,
         std::nullopt,
         {"Installing…"},
         {installedMessage, false},
         {"Installed for USB Pad. Backup: "}},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        model.reset();
        opener->launched.clear();
        opener->launchError = row.launchError;
        startWithProject("Club " + std::to_string(i));
        // Set after the project is planned and before the install, so the trail holds the steps of
        // this row's flow only.
        followProgress();
        if (row.running) {
            soundSwitch->running = FakeSoundSwitch::process(42);
            // The process ends at the request, so no timer has to be fired. It also leaves nothing
            // running for the last row, which relies on that.
            soundSwitch->quitsOnTerminate = true;
        }

        model->installNow(true);
        runQueuedTasks();

        EXPECT_EQ(progressTrail(), row.progress);
        EXPECT_EQ(model->message(), row.message);
        // A launch is expected even where it fails, since the attempt is recorded. Where
        // SoundSwitch wasn't running at the start, it isn't opened at the end either.
        EXPECT_EQ(opener->launched.size(), row.running ? 1U : 0U);
        EXPECT_EQ(soundSwitch->terminations > 0, row.running);
        expectIdle();
        const auto log = logTexts();
        // Has to stop the test on a mismatch, because the loop below uses one index for both
        // lists.
        ASSERT_EQ(log.size(), row.log.size());
        for (std::size_t line = 0; line < log.size(); ++line)
            EXPECT_EQ(log[line].rfind(row.log[line], 0), 0U) << log[line];
        soundSwitch->terminations = 0;
    }
}

TEST_F(AppModelFlowsTest, RunningSoundSwitchWithoutApprovalWritesNothing) {
    startWithProject();
    const auto before = mappingsBytes();
    // Starts only after the model has made its plan, as when the user opens SoundSwitch between
    // looking at the window and pressing the button.
    soundSwitch->running = FakeSoundSwitch::process(42);

    // With false the flow may not close SoundSwitch. It then stops before asking it to quit,
    // instead of waiting for it.
    model->installNow(false);
    runQueuedTasks();

    EXPECT_EQ(model->message(),
              (Message{"SoundSwitch just opened. Writing its files closes it and opens it again: nothing was written, "
                       "so try again to go ahead.",
                       true}));
    EXPECT_TRUE(model->soundSwitchRunning());
    EXPECT_EQ(soundSwitch->terminations, 0);
    EXPECT_EQ(mappingsBytes(), before);
    EXPECT_EQ(logTexts(), std::vector<std::string>{"SoundSwitch opened before writing: nothing written."});
    expectIdle();
}

TEST_F(AppModelFlowsTest, RestoreStepsAndOutcome) {
    startWithProject();
    // The bytes before the install. The install's backup holds them, so restoring that backup has
    // to bring back exactly these.
    const auto before = mappingsBytes();
    model->installNow(true);
    runQueuedTasks();
    ASSERT_EQ(model->backups().size(), 1U);
    const MappingInstaller::Backup backup = model->backups().front();
    // Dates the backup made by the restore later than the first one, so that it comes to the front
    // of the list, where the last log check looks for it.
    now += 1min;

    followProgress();
    soundSwitch->running = FakeSoundSwitch::process(42);
    soundSwitch->quitsOnTerminate = true;
    // Leaves out what the install logged, so that only the restore's two lines are compared.
    const std::size_t logged = logTexts().size();
    model->restoreNow(backup, true);
    runQueuedTasks();

    EXPECT_EQ(progressTrail(),
              (std::vector<std::string>{"Closing SoundSwitch…", "Restoring…", "Opening SoundSwitch…"}));
    EXPECT_EQ(model->message(), (Message{"Restored the backup from " + Platform::abbreviatedDateTime(backup.date) +
                                             ". What it replaced was backed up too.",
                                         false}));
    EXPECT_EQ(mappingsBytes(), before);
    // One from the install and one that the restore made of the state it replaced.
    EXPECT_EQ(model->backups().size(), 2U);
    EXPECT_EQ(opener->launched.size(), 1U);
    const auto log = logSince(logged);
    ASSERT_EQ(log.size(), 2U);
    EXPECT_EQ(log[1], "Restored " + backup.url.filename().string() +
                          ". Previous state: " + model->backups().front().url.filename().string());
    expectIdle();
}

// Holds up the installer thread where it first asks whether SoundSwitch runs
// (before it backs anything up), until the test opens it.
class Gate {
public:
    // Reports the arrival first and then blocks. The wait gives up the mutex, which lets
    // awaitReached() and open() in. Neither flag is ever cleared, so once the gate has been opened
    // later calls go straight through.
    void pass() {
        std::unique_lock lock(mutex_);
        reached_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    // Runs the main thread's tasks until the installer thread reaches the
    // gate; false when it did not (within a minute).
    bool awaitReached() {
        // 6000 turns of at most 10 ms make up the minute. Events are handled in every turn because
        // the flow may still have steps to do on the main thread before it hands its job to the
        // installer; a plain wait here would keep it from getting there.
        for (int turn = 0; turn < 6000; ++turn) {
            QCoreApplication::processEvents();
            std::unique_lock lock(mutex_);
            if (changed_.wait_for(lock, 10ms, [this] { return reached_; })) return true;
        }
        return false;
    }
    void open() {
        std::lock_guard lock(mutex_);
        // Set under the mutex, so the change can't fall between the waiting thread's look at the
        // flag and its going to sleep. Opening twice, or before anyone has arrived, does no harm.
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reached_ = false;
    bool open_ = false;
};

// The file work of an install and of a restore is done away from the main
// thread: while it is held up, the event loop the windows live on goes on and
// the progress line shows the step; once it goes on, the flow ends as usual.
TEST_F(AppModelFlowsTest, TheEventLoopGoesOnWhileTheInstallerWorks) {
    startWithProject();
    std::optional<MappingInstaller::Backup> backup;
    // The install has to come first: the restore in the second round uses the backup that it made.
    for (const bool install : {true, false}) {
        SCOPED_TRACE(install ? "install" : "restore");
        const auto gate = std::make_shared<Gate>();
        // Opens the gate on every way out of the round. Without it a failed assertion would leave
        // the installer thread blocked, and the fixture's destructor, which waits for that thread,
        // would hang instead of reporting the failure.
        const struct Opened {
            std::shared_ptr<Gate> gate;
            ~Opened() { gate->open(); }  // also when an assertion ends the test
        } opened{gate};
        // Only calls from another thread stop at the gate. The model asks on the main thread too,
        // and blocking there would stop the very thread that has to open it.
        soundSwitch->onProbe = [gate, mainThread = QThread::currentThread()] {
            if (QThread::currentThread() != mainThread) gate->pass();
        };

        if (install) {
            model->installNow(true);
        } else {
            model->restoreNow(*backup, true);
        }
        ASSERT_TRUE(model->busy());
        ASSERT_TRUE(gate->awaitReached());
        bool ran = false;
        // The queued connection puts the function in the event queue instead of calling it at
        // once, so ran turns true only if the loop really handles events while the installer is
        // held up.
        QMetaObject::invokeMethod(
            &testApp(), [&ran] { ran = true; }, Qt::QueuedConnection);
        QCoreApplication::processEvents();
        EXPECT_TRUE(ran);
        EXPECT_TRUE(model->busy());
        EXPECT_EQ(model->progress(), install ? "Installing…" : "Restoring…");

        gate->open();
        // Only possible once the gate is open, since this waits for the installer thread.
        runQueuedTasks();
        expectIdle();
        ASSERT_TRUE(model->message());
        EXPECT_FALSE(model->message()->isError) << model->message()->text;
        EXPECT_EQ(model->backups().size(), install ? 1U : 2U);
        soundSwitch->onProbe = nullptr;
        // Handed to the restore round. The clock then moves on, so that the next backup gets a
        // later date.
        if (install) backup = model->backups().front();
        now += 1min;
    }
}

// A model let go while the installer works: the file work still ends whole
// (the file written, its backup complete), and the flow does not go on
// without its model (it would open SoundSwitch again).
TEST_F(AppModelFlowsTest, AnInstallWhoseModelIsGoneEndsItsFileWorkAndNothingElse) {
    startWithProject();
    soundSwitch->running = FakeSoundSwitch::process(42);
    soundSwitch->quitsOnTerminate = true;
    const auto gate = std::make_shared<Gate>();
    soundSwitch->onProbe = [gate, mainThread = QThread::currentThread()] {
        if (QThread::currentThread() != mainThread) gate->pass();
    };
    model->installNow(true);
    // Kept and checked later: the gate has to be opened whatever the outcome, and an assertion
    // here would leave the test with the installer thread still blocked.
    const bool reached = gate->awaitReached();

    // The order is the point of the test: the model goes while the job is held up in the middle,
    // and only then may the job go on.
    model.reset();
    gate->open();
    runQueuedTasks();

    ASSERT_TRUE(reached);
    EXPECT_TRUE(opener->launched.empty());
    // The model is gone, so the project on disk is planned anew. Nothing left to write means that
    // the whole file was installed.
    EXPECT_FALSE(MappingInstaller::plan(project, {"USB Pad"}).needsWrite());
    EXPECT_EQ(MappingInstaller::listBackups({soundSwitch, backupsRoot(), [this] { return now; }}).size(), 1U);
}

// A model let go while a flow waits, for SoundSwitch to quit or for the
// installer thread, takes the flow with it: no frame of it outlives the model,
// nor what awaits it, and no further step of it runs.
TEST_F(AppModelFlowsTest, AFlowWaitingWhenTheModelGoesGoesWithIt) {
    struct Row {
        std::string name;
        bool install;    // else a restart, which nothing awaits
        bool onThread;   // waits for the installer thread, else for SoundSwitch to quit
    };
    const std::vector<Row> rows{
        {"a restart waiting for SoundSwitch to quit", false, false},
        {"an install waiting for SoundSwitch to close", true, false},
        {"an install waiting for the installer thread", true, true},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        startWithProject("Club " + std::to_string(i));
        soundSwitch->running = FakeSoundSwitch::process(42);
        // Decides where the flow stops. If the process ends at once, the flow passes the closing
        // step and reaches the installer thread; if it doesn't, the flow stays in its half-second
        // wait.
        soundSwitch->quitsOnTerminate = row.onThread;
        const auto gate = std::make_shared<Gate>();
        const struct Opened {
            std::shared_ptr<Gate> gate;
            ~Opened() { gate->open(); }  // also when an assertion ends the test
        } opened{gate};
        if (row.onThread) {
            soundSwitch->onProbe = [gate, mainThread = QThread::currentThread()] {
                if (QThread::currentThread() != mainThread) gate->pass();
            };
        }

        // The continuation's capture lives exactly as long as the frames that await the install.
        auto capture = std::make_shared<int>();
        // Watches the capture without keeping it alive. It expires when the continuation is
        // destroyed, which happens only if the waiting frames are destroyed as well.
        const std::weak_ptr<int> frames = capture;
        bool continued = false;
        QObject context;
        if (row.install) {
            // The capture is moved in, so the continuation holds the only strong reference; a copy
            // left in the test would keep frames from expiring.
            QCoro::connect(model->installNow(true), &context, [capture = std::move(capture), &continued] {
                continued = true;
            });
        } else {
            model->restartSoundSwitch();
            // Nothing awaits a restart, so the capture has no holder here. It is dropped so that
            // the common check below holds, and the timer check is what tests this row.
            capture.reset();
        }
        if (row.onThread) {
            ASSERT_TRUE(gate->awaitReached());
        } else {
            // Lets the flow get as far as its timed wait, so that the model is destroyed during
            // that wait and not before it.
            runQueuedTasks();
            ASSERT_FALSE(timers->running().empty());
        }

        // The model goes while the flow is still waiting; the gate and the queue follow, so that a
        // step wrongly left alive would get its chance to run and be seen.
        model.reset();
        gate->open();
        runQueuedTasks();
        EXPECT_TRUE(timers->timers.empty()) << "a wait's timer goes only with its frame";
        EXPECT_TRUE(frames.expired());
        EXPECT_FALSE(continued);
        EXPECT_TRUE(opener->launched.empty());
        soundSwitch->onProbe = nullptr;
    }
}

TEST_F(AppModelFlowsTest, BackupOfAnotherProjectIsNotRestored) {
    startWithProject();
    soundSwitch->running = FakeSoundSwitch::process(42);
    // Its project path differs from that of the open project, and nothing is written to disk for
    // it. The model has to turn it down by that path before it closes SoundSwitch.
    const MappingInstaller::Backup other{root() / "backups/Other 2026-01-02 03.04.05", "Other", now,
                                         (root() / "shows/Other").string()};

    model->restoreNow(other, true);
    runQueuedTasks();

    EXPECT_EQ(soundSwitch->terminations, 0);
    // Turned down without a word: no message, no log line and no request to quit.
    EXPECT_EQ(model->message(), std::nullopt);
    EXPECT_TRUE(logTexts().empty());
    expectIdle();
}

// An install or a restore that writes nothing: the project changed while
// SoundSwitch was closing, or what is on disk no longer needs the write, or
// SoundSwitch cannot be closed because it is known only by its process name
// (another user's copy, say). SoundSwitch reopens when it was closed, and no
// backup is made.
TEST_F(AppModelFlowsTest, WritesThatEndWithoutWriting) {
    enum class Flow { install, restore };
    const std::string runningError = "SoundSwitch is running. Quit it first: it rewrites these files while open.";
    // Looks up project when called. The rows are built before any round has set it, so a path
    // worked out here would be wrong.
    auto recordable = [this] { return project / "recordable" / InstallerTesting::kMappingsName; };
    struct Row {
        const char* name;
        Flow flow;
        std::function<void()> meanwhile;  // while SoundSwitch closes; none: it runs, known by its name only
        // A function, because the text may depend on the state the round leaves: the row whose
        // plan fails gets its text from the broken file itself.
        std::function<Message()> message;
        std::vector<std::string> log;  // the lines logged, each by its start
    };
    const std::vector<Row> rows{
        {"install, the project switched",
         Flow::install,
         [this] { soundSwitch->path = makeProject("Other").string(); },
         [] {
             return Message{
                 "SoundSwitch switched project meanwhile. Nothing was written: check the project and "
                 "install again.",
                 true};
         },
         {"Closing SoundSwitch to write its files…", "Install stopped: the project changed."}},
        {"restore, the project switched",
         Flow::restore,
         [this] { soundSwitch->path = makeProject("Other").string(); },
         [] {
             return Message{"SoundSwitch switched project meanwhile. Nothing was restored.", true};
         },
         {"Closing SoundSwitch to write its files…", "Restore stopped: the project changed."}},
        {"install, the fresh plan fails",
         Flow::install,
         [&] {
             // Three bytes are no mappings file, so the plan made after SoundSwitch has closed
             // throws.
             InstallerTesting::writeBytes(recordable(), {1, 2, 3});
         },
         [this] {
             // Makes the same failure happen again and takes its text, so the test doesn't repeat
             // the installer's wording. If nothing is thrown, it returns a message that can't
             // match.
             try {
                 MappingInstaller::plan(project, {"USB Pad"});
             } catch (const std::exception& error) {
                 return Message{error.what(), true};
             }
             return Message{"the plan did not fail", false};
         },
         {"Closing SoundSwitch to write its files…"}},
        {"install, installed meanwhile",
         Flow::install,
         [&] { InstallerTesting::writeBytes(recordable(), *model->plan()->newMappingData); },
         [] {
             return Message{"Already installed.", false};
         },
         {"Closing SoundSwitch to write its files…"}},
        {"install, SoundSwitch known by its name only",
         Flow::install,
         nullptr,
         [&] {
             return Message{runningError, true};
         },
         {"Install failed: " + runningError}},
        {"restore, SoundSwitch known by its name only",
         Flow::restore,
         nullptr,
         [&] {
             return Message{runningError, true};
         },
         {"Restore failed: " + runningError}},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        model.reset();
        opener->launched.clear();
        soundSwitch->running.reset();
        soundSwitch->listedOnly = false;
        soundSwitch->quitsOnTerminate = false;
        startWithProject("Club " + std::to_string(i));
        std::optional<MappingInstaller::Backup> backup;
        // A restore needs a backup of this project. Nothing is running at this point, so the
        // install goes straight through and launches nothing that would spoil the count below.
        if (row.flow == Flow::restore) {
            model->installNow(true);
            runQueuedTasks();
            ASSERT_FALSE(model->backups().empty());
            backup = model->backups().front();  // the newest, of this project
            now += 1min;
        }
        // Taken after that preparing install, so its backup and its log line don't count.
        const std::size_t backups = model->backups().size();
        const std::size_t logged = logTexts().size();
        if (row.meanwhile) {
            soundSwitch->running = FakeSoundSwitch::process(42);
        } else {
            soundSwitch->listedOnly = true;
        }

        if (row.flow == Flow::install) {
            model->installNow(true);
        } else {
            model->restoreNow(*backup, true);
        }
        if (row.meanwhile) {
            // First the change, then the end of the process, then the wait: when the flow wakes
            // and makes its fresh check, the change is already there.
            row.meanwhile();
            soundSwitch->running.reset();
            ASSERT_TRUE(advance());
        }
        const auto before = mappingsBytes();
        runQueuedTasks();

        EXPECT_EQ(model->message(), row.message());
        const auto log = logSince(logged);
        ASSERT_EQ(log.size(), row.log.size());
        for (std::size_t line = 0; line < log.size(); ++line)
            EXPECT_EQ(log[line].rfind(row.log[line], 0), 0U) << log[line];
        EXPECT_EQ(mappingsBytes(), before);
        EXPECT_EQ(model->backups().size(), backups);
        // A copy known by name only was not closed, so there is nothing to open again. In the
        // other rows SoundSwitch was closed and has to come back although nothing was written.
        EXPECT_EQ(opener->launched.size(), row.meanwhile ? 1U : 0U);
        expectIdle();
    }
}

// Every action a card or the checklist offers does its one thing; the two
// the windows handle themselves do nothing in the model.
TEST_F(AppModelFlowsTest, EachPerformedActionDoesItsOneThing) {
    using Action = AppModel::Problem::Action;
    struct Row {
        Action action;
        // Called after the action, against the records of the row's own model.
        std::function<bool()> done;
        std::vector<std::string> log;
    };
    const std::vector<Row> rows{
        {Action::openSoundSwitch, [this] { return opener->launched.size() == 1; }, {}},
        {Action::openAudioMIDISetup, [this] { return opener->audioMIDISetupOpenings == 1; }, {}},
        {Action::restartSoundSwitch,
         [this] { return soundSwitch->terminations == 1 && model->restartingSoundSwitch(); },
         {"Restarting SoundSwitch…"}},
        // This desktop has no such settings: the opening fails and says so.
        {Action::openLocalNetworkSettings,
         [this] { return opener->localNetworkOpenings == 1; },
         {"Couldn’t open the local network privacy settings."}},
        {Action::turnOnLocalNetwork, [this] { return model->serverStarted() && server->starts == 1; }, {}},
        {Action::continueSetup,
         [this] { return model->setupStepRequest() == std::optional(SetupView::Step::localNetwork); },
         {}},
        {Action::details, [] { return true; }, {}},
        {Action::install, [] { return true; }, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(AppModel::Problem::title(row.action));
        model.reset();
        *opener = OpenerRecord{};
        server->starts = 0;
        soundSwitch->terminations = 0;
        // Running for the restart only: opening launches only a closed one.
        soundSwitch->running.reset();
        // It doesn't quit on request, so the restart is still waiting when done() looks, and the
        // flag can be seen.
        if (row.action == Action::restartSoundSwitch) soundSwitch->running = FakeSoundSwitch::process(42);
        start();
        runQueuedTasks();
        const std::size_t logged = logTexts().size();
        // Taken once the model has started and settled, so that a start of the server made by the
        // model itself isn't put down to the action.
        const int starts = server->starts;

        model->perform(row.action);
        EXPECT_TRUE(row.done());
        if (row.action != Action::turnOnLocalNetwork) {
            EXPECT_EQ(server->starts, starts);
        }
        if (row.action != Action::openSoundSwitch) {
            EXPECT_TRUE(opener->launched.empty());
        }
        if (row.action != Action::continueSetup) {
            EXPECT_EQ(model->setupStepRequest(), std::nullopt);
        }
        EXPECT_EQ(logSince(logged), row.log);
        // The model goes before the process is reset, which ends a restart still waiting; it can't
        // then go on and launch SoundSwitch in the next row.
        model.reset();
        soundSwitch->running.reset();
    }
}

// A restart whose SoundSwitch never quits gives up after 60 waits, says so
// and opens nothing.
TEST_F(AppModelFlowsTest, RestartThatNeverQuitsSaysSoAfterSixtyWaits) {
    start();
    soundSwitch->running = FakeSoundSwitch::process(42);
    // Nothing resets running, so each wait finds the process still there. The loop ends when the
    // flow stops asking for another wait.
    model->restartSoundSwitch();
    int waits = 0;
    while (advance()) ++waits;

    EXPECT_EQ(waits, 60);
    // Asked once and then only watched: the waits don't repeat the request.
    EXPECT_EQ(soundSwitch->terminations, 1);
    EXPECT_TRUE(opener->launched.empty());
    EXPECT_FALSE(model->restartingSoundSwitch());
    EXPECT_EQ(logTexts(),
              (std::vector<std::string>{
                  "Restarting SoundSwitch…",
                  "SoundSwitch didn’t quit (it may be asking something). Quit it and open it again by hand.",
              }));
}

TEST_F(AppModelFlowsTest, RestartQuitsAndReopensTheRunningCopy) {
    fs::create_directories(root() / "SoundSwitch.app/Contents/MacOS");
    const fs::path executable = root() / "SoundSwitch.app/Contents/MacOS/SoundSwitch";
    // Empty, but it exists on disk, so the path reported for the running copy leads to a real
    // file.
    InstallerTesting::writeBytes(executable, {});
    start();
    auto running = FakeSoundSwitch::process(42);
    running.executable = executable;
    soundSwitch->running = running;

    model->restartSoundSwitch();
    EXPECT_TRUE(model->restartingSoundSwitch());
    // Does nothing during a restart and logs nothing either, as the single line expected at the
    // end shows.
    model->openSoundSwitch();
    EXPECT_TRUE(opener->launched.empty());
    soundSwitch->running.reset();
    ASSERT_TRUE(advance());

    // The copy that was running is opened again by its own path, not the application in
    // /Applications that the opener would name.
    EXPECT_EQ(opener->launched, std::vector<fs::path>{executable});
    EXPECT_FALSE(model->restartingSoundSwitch());
    EXPECT_EQ(logTexts(), std::vector<std::string>{"Restarting SoundSwitch…"});
}

// SoundSwitch is launched only when no copy runs, found by either rule; a
// press that launches nothing says why in the log.
TEST_F(AppModelFlowsTest, OpeningSoundSwitchLaunchesOnlyWhenNoneRunsAndSaysWhyNot) {
    const std::string alreadyOpen = "SoundSwitch is already open: nothing to open.";
    struct Case {
        const char* name;
        bool running;
        bool listedOnly;
        bool installed;
        bool launches;
        std::string line;
    };
    // The third row fixes the order of the checks: a running copy is reported as open even if no
    // installed application is found. Only the last row, with nothing running, says that it isn't
    // installed.
    const std::vector<Case> cases{
        {"running", true, false, true, false, alreadyOpen},
        {"known only by its process name", false, true, true, false, alreadyOpen},
        {"running, its desktop entry gone", true, false, false, false, alreadyOpen},
        {"not running", false, false, true, true, ""},
        {"not installed", false, false, false, false, "SoundSwitch isn’t installed on this Mac."},
    };
    // One model serves all cases, so each press has to look at the process and the installation
    // afresh and not rely on what an earlier one found.
    start();
    for (const Case& c : cases) {
        soundSwitch->running.reset();
        if (c.running) soundSwitch->running = FakeSoundSwitch::process(42);
        soundSwitch->listedOnly = c.listedOnly;
        opener->soundSwitchInstalled = c.installed;
        opener->launched.clear();
        // The log grows over the cases; the count picks out what this press added. A press that
        // launches adds no line.
        const std::size_t before = model->log().size();
        model->openSoundSwitch();
        EXPECT_EQ(opener->launched.size(), c.launches ? 1U : 0U) << c.name;
        EXPECT_EQ(logSince(before), c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line})
            << c.name;
    }
}

// What the user is sent to outside the application is logged only when it
// failed to open: a line never claims what did not happen.
TEST_F(AppModelFlowsTest, OpeningsThatFailSayWhatFailedAndOnlyThen) {
    using Action = AppModel::Problem::Action;
    start();
    // The failing round comes first, when the backups folder doesn't exist yet. It shows that the
    // folder is created before it is revealed, even if no file manager then opens.
    for (const bool works : {false, true}) {
        opener->audioMIDISetupOpens = works;
        opener->folderOpens = works;
        opener->revealed.clear();
        const std::size_t before = model->log().size();
        model->perform(Action::openAudioMIDISetup);
        model->revealBackups();
        // The request is made in both rounds; only the outcome, and with it the log, differs.
        EXPECT_EQ(opener->revealed, std::vector<fs::path>{backupsRoot()});
        EXPECT_TRUE(fs::is_directory(backupsRoot()));
        const std::vector<std::string> expected =
            works ? std::vector<std::string>{}
                  : std::vector<std::string>{
                        "Couldn’t open Audio MIDI Setup.",
                        "Couldn’t show the backups folder in a file manager. It is at " + backupsRoot().string() + "."};
        EXPECT_EQ(logSince(before), expected) << works;
    }
    const std::size_t before = model->log().size();
    // Stands outside the loop because the fake opener refuses this one whatever the test sets, so
    // there is no successful round to compare.
    model->perform(Action::openLocalNetworkSettings);
    EXPECT_EQ(logSince(before), std::vector<std::string>{"Couldn’t open the local network privacy settings."});
}

}  // namespace
