// The Updater object: what a launch reads, the schedule of checks, and the
// update run with a stand-in helper — each failure's clean-up, the restart
// wait and cancellation.

#include "update/UpdaterTexts.h"
#include "update/Uuid.h"

#include "UpdaterFixture.h"

#include <QThreadPool>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>

namespace {

using namespace UpdateTest;
using Phase = UpdaterInterface::Phase;
using Kind = Phase::Kind;

// A token in the accepted form; the launch rows set it against "abc", which is not, and against no
// token.
const std::string uuid = "0F8FAD5B-D9CB-469F-A165-70867728950E";

// Whether a stand-in helper (a child of this test) has ended; collects it.
bool ended(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == pid || kill(pid, 0) != 0; }

// Looks at the entry itself without following a link, so a link whose target is gone still counts
// as present. The error code keeps a failed lookup from throwing.
bool present(const Path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// ---- Launch ---------------------------------------------------------------------

TEST_F(UpdaterFixture, LaunchArgumentsAndTheStartedMarkerThreeSecondsLater) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        bool testFeed;
        bool failNextStart;
        std::optional<std::string> updatedFrom;
        std::optional<std::string> failedUpdate;
        // The last three fields are read after the launch: whether the started marker was written,
        // whether the old staged copy was removed, and whether the failNextStart preference is
        // still there.
        bool marker;
        bool leftoversRemoved;
        bool failNextStartLeft;
    };
    // failNextStart takes effect only with both a test feed and a valid token. It is then used up,
    // no version is reported and no marker is written. Without one of the two it stays stored and
    // the launch goes on as usual. A valid token also keeps the old staged copy, with or without
    // the test feed, while "abc" counts as no token and lets it be removed.
    const std::vector<Case> cases = {
        {"rolled back", {"--update-failed", "2.1"}, true, false, {}, "2.1", true, true, false},
        {"token not a UUID",
         {"--update-token", "abc", "--updated-from", "1.0"},
         true,
         false,
         "1.0",
         {},
         true,
         true,
         false},
        {"staged failed start",
         {"--updated-from", "1.0", "--update-token", uuid},
         true,
         true,
         {},
         {},
         false,
         false,
         false},
        {"no test feed: failNextStart ignored",
         {"--updated-from", "1.0", "--update-token", uuid},
         false,
         true,
         "1.0",
         {},
         true,
         false,
         true},
        {"no token: failNextStart ignored", {"--updated-from", "1.0"}, true, true, "1.0", {}, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        arguments = {"Ostrel Bridge"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        // The preferences are shared by the rows, so each row sets or removes every key it depends
        // on instead of relying on the row before.
        if (!c.testFeed) preferences->remove("bridge.updates.feed");
        if (c.testFeed) preferences->setText("bridge.updates.feed", server.url("/latest.json"));
        preferences->remove("bridge.updates.skipped");
        if (c.failNextStart) preferences->setBoolean("bridge.updates.failNextStart", true);
        // A staged copy that an earlier update left behind, two days old.
        const Path leftover = apps / (".Ostrel Bridge update " + Uuid::make() + ".app");
        makeApp(leftover, "0.9");
        // The two entries are the access and the modification time. They are set after the app is
        // made, because writing its files would bring the folder's time back to now.
        const timespec old[2] = {{time(nullptr) - 2 * 86400, 0}, {time(nullptr) - 2 * 86400, 0}};
        utimensat(AT_FDCWD, leftover.c_str(), old, 0);
        // The marker goes by the process id, which is the same in every row, so one left by an
        // earlier row would pass for this row's.
        fs::remove(UpdateInstaller::startedMarker(getpid()));

        // Arguments, preferences and the leftover must be in place by now: the updater reads them
        // while it is made, and the expectations below hold without a call to start().
        make();
        EXPECT_EQ(updater->updatedFrom(), c.updatedFrom);
        EXPECT_EQ(updater->failedUpdate(), c.failedUpdate);
        // A version that failed is stored as skipped too, so the next automatic check doesn't
        // offer it again. In the other rows both sides are empty.
        EXPECT_EQ(preferences->text("bridge.updates.skipped"), c.failedUpdate);
        EXPECT_EQ(preferences->contains("bridge.updates.failNextStart"), c.failNextStartLeft);
        EXPECT_FALSE(present(UpdateInstaller::startedMarker(getpid())));  // not before 3 s
        // The test fires the three-second timer itself, so nothing here waits in real time.
        timers.fire(3s);
        EXPECT_EQ(present(UpdateInstaller::startedMarker(getpid())), c.marker);
        EXPECT_EQ(!present(leftover), c.leftoversRemoved);
        // Some rows keep the leftover, and it would otherwise still be there in the next one.
        fs::remove_all(leftover);
        preferences->remove("bridge.updates.failNextStart");
    }
}

TEST_F(UpdaterFixture, StartNamesATestFeedAndTheScheduleFollowsTheAutomaticCheck) {
    serveRelease("2.0");
    make().start();
    EXPECT_EQ(lines, std::vector<std::string>{"Updates are read from " + server.url("/latest.json") +
                                              " (bridge.updates.feed), and the test key is accepted."});
    // The first check a minute after the start, whatever lastChecked says.
    updater->setAutomaticCheck(false);
    // The timer still fires with automatic checks off; it just starts no check.
    timers.fire(60s);
    EXPECT_FALSE(updater->checking());
    EXPECT_EQ(preferences->boolean("bridge.updates.automaticCheck"), false);
    updater->setAutomaticCheck(true);

    // The hourly timer checks only when the last success is six hours old.
    const auto hourly = [&] {
        // Requests at the server are counted rather than looking at checking(), because a check
        // may begin and end within the wait. A higher count afterwards means the timer led to a
        // real check.
        const auto requests = server.received().size();
        timers.fire(1h);
        waitFor([&] { return !updater->checking(); });
        return server.received().size() > requests;
    };
    EXPECT_TRUE(hourly());  // never checked
    ASSERT_TRUE(updater->lastChecked().has_value());
    // Both sides are cut to whole seconds, so a stored date that loses its fraction still matches
    // the test's clock.
    EXPECT_EQ(std::chrono::floor<std::chrono::seconds>(*preferences->date("bridge.updates.lastChecked")),
              std::chrono::floor<std::chrono::seconds>(now));
    EXPECT_EQ(lines.back(), "Ostrel Bridge 2.0 is available.");
    // One second short of six hours holds the check back; the second added next makes exactly six
    // hours, which is enough.
    now += 6h - 1s;
    EXPECT_FALSE(hourly());
    now += 1s;
    EXPECT_TRUE(hourly());
    // A last check in the future (the clock was put back) holds the hourly checks.
    updater->check(false);
    ASSERT_TRUE(waitFor([&] { return !updater->checking(); }));
    // The check just before set the last success to the current time, so moving the clock back
    // puts it two hours ahead. Its age is then negative, and so below six hours.
    now -= 2h;
    EXPECT_FALSE(hourly());
}

TEST_F(UpdaterFixture, TheBuiltInFeedIsNotNamedAndItsTestKeyNeverCounts) {
    // A loopback address, but with a scheme that isn't accepted, so the updater falls back to the
    // built-in feed and isn't testing.
    preferences->setText("bridge.updates.feed", "ftp://127.0.0.1/latest.json");
    make().start();
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(updater->testing());
    EXPECT_EQ(updater->feedURL(), Updater::defaultFeed());
}

TEST_F(UpdaterFixture, AutomaticChecksHonourASkippedVersionAManualOneClearsIt) {
    serveRelease("2.1");
    preferences->setText("bridge.updates.skipped", "2.1");
    make();
    // An automatic check: it finds 2.1, sees it among the preferences as skipped, and leaves
    // nothing on offer.
    updater->check(false);
    ASSERT_TRUE(waitFor([&] { return !updater->checking(); }));
    EXPECT_FALSE(updater->available().has_value());
    // The same release is now found by a manual check, which ignores the skip, shows a result and
    // removes the stored version.
    offer();
    EXPECT_EQ(updater->checkResult()->text, "Ostrel Bridge 2.1 is available.");
    EXPECT_FALSE(preferences->contains("bridge.updates.skipped"));
    // Offered with a signature: once the running copy is checked, nothing blocks it.
    QCoro::waitFor(updater->refreshInstallBlocker());
    EXPECT_EQ(updater->installBlocker(), std::nullopt);

    // Skipping stores the version on offer and withdraws the offer at once, so the next automatic
    // check behaves like the first one in this test.
    updater->skip();
    EXPECT_EQ(preferences->text("bridge.updates.skipped"), "2.1");
    EXPECT_EQ(lines.back(), "Ostrel Bridge 2.1 skipped.");
    EXPECT_FALSE(updater->available().has_value());
}

TEST_F(UpdaterFixture, AnUnsignedReleaseIsOfferedForDownloadOnly) {
    const Bytes image = appImage("2.0").bytes();
    // The last argument leaves out the signature, without which a release can't be installed by
    // the updater itself.
    serveRelease("2.0", image, false);
    make();
    offer();
    // The blocker may be set only some time after the offer, so the test waits for it instead of
    // reading it straight away.
    ASSERT_TRUE(waitFor([&] { return updater->installBlocker().has_value(); }));
    EXPECT_EQ(*updater->installBlocker(), "This version can only be downloaded.");
    // With no signature the call opens the image's address and starts no run, so the phase ends
    // idle. The Pads passed in are recorded all the same.
    updater->update({7});
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    EXPECT_EQ(updater->phase(), Phase::idle());
    EXPECT_EQ(opened, std::vector<std::string>{server.url("/image.tar")});
    EXPECT_EQ(updater->confirmedPads(), Updater::PadSet{7});
}

TEST_F(UpdaterFixture, RunningTeamIsComputedOnceAndOverlappingCallsKeepTheLastOutcome) {
    std::atomic<int> computed = 0;  // counted on the two background threads at once
    auto s = services();
    // Each computation returns a different name, TEAM1 or TEAM2, which makes it visible whose
    // outcome was kept.
    s.team = [&computed](const Path&) {
        const int count = ++computed;
        // Long enough that the first computation is still running when the second call arrives;
        // otherwise the second could simply reuse the first outcome.
        std::this_thread::sleep_for(20ms);
        return std::string("TEAM") + std::to_string(count);
    };
    updater = std::make_unique<Updater>(s);
    std::vector<std::string> teams;
    // The coroutine's captures live in this lambda, not in its frame, so the lambda has to stay in
    // scope until every call has finished.
    const auto ask = [&]() -> QCoro::Task<> {
        const Updater::Team team = co_await updater->runningTeam();
        teams.push_back(team.identifier.value_or(team.error));
    };
    ask();
    ask();
    ASSERT_TRUE(waitFor([&] { return teams.size() == 2; }));
    // Nothing is running any more, so this call has to be answered from the outcome kept.
    ask();
    ASSERT_TRUE(waitFor([&] { return teams.size() == 3; }));
    // The two overlapping calls each computed and the third didn't.
    EXPECT_EQ(computed, 2);
    // Whichever computation finished last is the one kept, so the third answer is compared with
    // the second to arrive and not with a fixed name.
    EXPECT_EQ(teams[2], teams[1]);
}

// ---- The update run -------------------------------------------------------------

TEST_F(UpdaterFixture, AnUpdateDownloadsStagesWaitsForBlockerAndPadsThenSwapsAndQuits) {
    serveRelease("2.0");
    make();
    offer();
    // Begins with idle, so index 1 is the first phase the run publishes.
    std::vector<Phase> phases{Phase::idle()};
    QObject::connect(updater.get(), &UpdaterInterface::changed, [&] {
        // changed is emitted for more than the phase, so a repeat of the phase just recorded is
        // left out.
        if (phases.empty() || phases.back() != updater->phase()) phases.push_back(updater->phase());
    });
    blocker = "a write is running";
    // Pad 1 is connected and unconfirmed from the start, yet the blocker is shown first: the
    // question about Pads comes only once the blocker is gone.
    pads = {1};
    updater->update({});
    // The second condition ends the wait early when the run fails, so the next line shows the
    // phase it ended in instead of a timeout.
    ASSERT_TRUE(waitFor([&] { return updater->phase().kind == Kind::waiting || !updater->isWorking(); }));
    EXPECT_EQ(updater->phase(), Phase::waiting("a write is running"));
    blocker.reset();
    ASSERT_TRUE(waitFor([&] { return updater->phase().kind == Kind::confirm; }));
    pads = {1, 2};  // one more Pad connects before the user answers
    // The answer covers the Pads connected at this moment, 1 and 2, not just the one that led to
    // the question.
    updater->confirmRestart();
    pads = {2, 3};  // …and a third one connects after it
    // Gives the next restart pass time to come due; processEvents then lets it run. It finds Pad 3
    // connected but only 1 and 2 confirmed, so the question has to stay.
    std::this_thread::sleep_for(20ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(updater->phase(), Phase::confirm());
    // Now 2 and 3 are confirmed, nothing holds the restart, and the next pass swaps the copies and
    // quits.
    updater->confirmRestart();
    ASSERT_TRUE(waitFor([&] { return quits == 1; }));

    // Downloading with progress, then preparing, then the two waits.
    ASSERT_GE(phases.size(), 5u);
    EXPECT_EQ(phases[1], Phase::downloading(std::nullopt));
    EXPECT_TRUE(std::count(phases.begin(), phases.end(), Phase::downloading(1.0)) == 1);
    EXPECT_TRUE(std::count(phases.begin(), phases.end(), Phase::preparing()) == 1);
    // Many passes see the same blocker, but an unchanged phrase is published once.
    EXPECT_EQ(std::count(phases.begin(), phases.end(), Phase::waiting("a write is running")), 1);
    // The swap and the quit publish no phase of their own, so the question is the last one seen.
    EXPECT_EQ(phases.back(), Phase::confirm());

    EXPECT_EQ(AppBundle::readInfo(installed)->version, "2.0");
    ASSERT_TRUE(helperCommand.has_value());
    // The helper gets four arguments: the installed path, the staged path, the old version and the
    // new one. It was started before the swap, so the paths stay the same while the copies behind
    // them change places.
    EXPECT_EQ((*helperCommand)[0], installed.string());
    EXPECT_EQ(AppBundle::readInfo((*helperCommand)[1])->version, "1.0");  // the old copy, where the staged one was
    EXPECT_EQ((*helperCommand)[2], "1.0");
    EXPECT_EQ((*helperCommand)[3], "2.0");
    // The download folder is already gone by the time the app quits, not left for the next launch.
    EXPECT_TRUE(cacheEntries().empty());
    EXPECT_EQ(lines[lines.size() - 2], "Ostrel Bridge 2.0 is downloaded and checked.");
    EXPECT_EQ(lines.back(), "Restarting into Ostrel Bridge 2.0…");
}

TEST_F(UpdaterFixture, EachFailureEndsFailedWithItsSentenceAndCleansUp) {
    struct Case {
        const char* name;
        // The run reads the feed again before it downloads, so a change made here is what the run
        // meets, although the user was offered the earlier release.
        std::function<void()> arrange;  // after the offer, before update()
        // Left empty where the wording isn't compared; the row then only has to end as failed,
        // with its text in the log. An empty logTail is skipped in the same way.
        std::string sentence;
        std::vector<std::string> logTail;
    };
    const Bytes image = appImage("2.0").bytes();
    // The rows follow the run from the feed to the swap. A wrong checksum is tried once more
    // before it ends the run, which is why that row has two log lines. The last row sets a blocker
    // so that the helper can be stopped while the run waits.
    const std::vector<Case> cases = {
        {"no longer on offer",
         [&] { serveRelease("1.0", appImage("1.0").bytes()); },
         "This version is no longer on offer.",
         {"The update failed: This version is no longer on offer."}},
        {"fresh release unsigned",
         [&] { serveRelease("2.0", image, false); },
         "This version can only be downloaded.",
         {}},
        {"image missing",
         [&] {
             server.set("/image.tar", {404, {}, ""});
         },
         "The update server answered 404.",
         {}},
        {"both downloads fail their checks",
         [&] { serveRelease("2.0", image, true, std::string(64, 'b')); },
         "The download doesn’t match its checksum.",
         {"The download didn’t pass its checks (The download doesn’t match its checksum.); trying once more.",
          "The update failed: The download doesn’t match its checksum."}},
        {"staging refuses another app", [&] { serveRelease("2.0", appImage("2.0", "OTHER999").bytes()); }, "", {}},
        {"helper never ready", [&] { helperReports = false; }, "The update helper didn’t start.", {}},
        {"helper gone at swap time",
         [&] {
             blocker = "a write is running";
             helperReports = true;
         },
         "The update helper stopped.",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        helperReports = true;
        blocker.reset();
        serveRelease("2.0", image);
        make();
        offer();
        // Cleared after the offer, so the log holds only what the run itself writes.
        lines.clear();
        c.arrange();
        updater->update({});
        // The one row that has to step in during the run. By the waiting phase the helper has
        // reported ready, so killing it now tests the swap and not the start.
        if (std::string(c.name) == "helper gone at swap time") {
            ASSERT_TRUE(waitFor([&] { return updater->phase().kind == Kind::waiting; }));
            kill(helpers.back(), SIGKILL);
            // Ended (a zombie, not yet collected) before the blocker goes.
            ASSERT_TRUE(waitFor([&] {
                // In this line of /proc the process state follows the name in brackets, so a
                // process that has ended but isn't collected reads as ") Z ". SIGKILL takes effect
                // a little later than the call, hence the wait.
                const std::string stat = readText("/proc/" + std::to_string(helpers.back()) + "/stat");
                return stat.find(") Z ") != std::string::npos;
            }));
            // The next pass is free to restart, and looks for a helper that has ended.
            blocker.reset();
        }
        ASSERT_TRUE(waitFor([&] { return settled(); }));
        ASSERT_EQ(updater->phase().kind, Kind::failed) << updater->phase().text;
        if (!c.sentence.empty()) {
            EXPECT_EQ(updater->phase().text, c.sentence);
        }
        // Holds for every row, so the one without a fixed sentence is still checked to log the
        // same text as it shows.
        EXPECT_EQ(lines.back(), "The update failed: " + updater->phase().text);
        if (!c.logTail.empty()) {
            ASSERT_GE(lines.size(), c.logTail.size());
            // The size is unsigned; the cast makes it a signed distance before it is negated.
            EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<long>(c.logTail.size()), lines.end()),
                      c.logTail);
        }
        // Nothing left: no download folder, no staged copy, the installed copy untouched, the helper stopped.
        EXPECT_TRUE(cacheEntries().empty());
        // The staged copy is made in the same folder as the installed app, so any other entry here
        // would be one the run left behind.
        EXPECT_EQ(besideInstalled(), std::vector<Path>{"Ostrel Bridge.app"});
        EXPECT_EQ(AppBundle::readInfo(installed)->version, "1.0");
        EXPECT_EQ(quits, 0);
        if (!helpers.empty()) {
            // The helper is told to stop but may take a moment to end. Once collected, asking
            // about it again still counts as ended, because signal 0 then finds no such process.
            EXPECT_TRUE(waitFor([&] { return ended(helpers.back()); }, 5s));
        }
        // Here the run learnt from the feed that the release was withdrawn, so the offer goes as
        // well as the run.
        if (std::string(c.name) == "no longer on offer") {
            EXPECT_FALSE(updater->available().has_value());
        }
        // The old updater goes before the next row changes the server and the blocker, so it can't
        // react to them.
        updater.reset();
    }
}

TEST_F(UpdaterFixture, CancelDuringTheDownloadOrTheWaitEndsIdleWithNothingLeft) {
    serveRelease("2.0");
    make();
    offer();
    // A download that stalls, cancelled while it runs.
    LoopbackHttpServer::Response stalled;
    stalled.body = std::string(4000, 'x');
    // The server sends 100 of the 4000 bytes and then holds the connection, so the download stays
    // unfinished until it is cancelled.
    stalled.stallAfter = 100;
    server.set("/image.tar", stalled);
    updater->update({});
    // The first entry in the cache folder shows that the download has begun; cancelling before
    // that would test another stage.
    ASSERT_TRUE(waitFor([&] { return !cacheEntries().empty(); }));
    updater->cancel();
    // cancel() only asks the run to stop. The phase, the log and the folders are looked at once
    // the run has unwound.
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    EXPECT_EQ(updater->phase(), Phase::idle());
    EXPECT_EQ(lines.back(), "The update was cancelled.");
    EXPECT_TRUE(cacheEntries().empty());

    // Cancelled while a Pad holds the restart: the helper is stopped, the staged copy removed.
    serveRelease("2.0");
    pads = {4};
    // No new offer is needed: cancelling ended the run but left the release on offer.
    updater->update({});
    ASSERT_TRUE(waitFor([&] { return updater->phase() == Phase::confirm() || !updater->isWorking(); }));
    ASSERT_EQ(updater->phase(), Phase::confirm());
    // The installed app and the staged copy, which shows that there is something for the
    // cancellation to remove.
    EXPECT_EQ(besideInstalled().size(), 2u);
    updater->cancel();
    ASSERT_TRUE(waitFor([&] { return settled(); }));
    EXPECT_EQ(updater->phase(), Phase::idle());
    EXPECT_EQ(lines.back(), "The update was cancelled.");
    EXPECT_EQ(besideInstalled(), std::vector<Path>{"Ostrel Bridge.app"});
    EXPECT_TRUE(waitFor([&] { return ended(helpers.back()); }, 5s));

    // A failed run can be dismissed; nothing else is changed by it.
    updater->dismissFailure();
    // Called on an updater that is already idle, it leaves the phase idle.
    EXPECT_EQ(updater->phase(), Phase::idle());
}

// An updater let go while a flow of its waits, for the feed, for the team
// check on the thread pool, for a download or for the restart, takes the flow
// with it: no frame of it outlives the updater, nor what awaits it, and no
// further step of it runs.
TEST_F(UpdaterFixture, AFlowWaitingWhenTheUpdaterGoesGoesWithIt) {
    using Continuation = std::function<void()>;
    struct Row {
        std::string name;
        std::function<void()> arrange;            // before the updater is made
        bool holdTeamCheck;                       // the running copy's check stays on the thread pool
        std::function<void(Continuation)> start;  // hands the continuation to what it awaits, if anything
        // Tells that the flow has reached the wait its row is about, so the updater isn't let go
        // too early.
        std::function<bool()> waiting;
    };
    // Outlives every row, so a continuation that doesn't run was stopped by the end of the updater
    // and not by the end of its context.
    QObject context;
    const auto stalled = [&](const std::string& path, const std::string& body) {
        LoopbackHttpServer::Response response;
        response.body = body;
        response.stallAfter = 100;
        server.set(path, response);
    };
    std::size_t requests = 0;
    // The held check lets go once the updater is gone, or when an assertion ends the test.
    std::atomic<int> heldChecks = 0;
    // Atomic because the check reads it on a pool thread while the test changes it.
    std::atomic<bool> holding = false;
    // Declared after the two atomics, so it is destroyed before them. A failed assertion returns
    // from the test early; without this, the held thread would loop on and read variables that no
    // longer exist.
    const struct LetGo {
        std::atomic<bool>& holding;
        ~LetGo() {
            holding = false;
            QThreadPool::globalInstance()->waitForDone();
        }
    } letGo{holding};
    // Looks through this process's open files for one in the cache folder. An open file that was
    // deleted still shows its old path here, so this finds a download kept open by a surviving
    // frame even when the folder looks empty.
    const auto holdsPartialDownload = [&] {
        for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
            // A descriptor may be closed between listing and reading it. The error code turns that
            // into an empty path, which doesn't match, instead of an exception.
            std::error_code error;
            if (fs::read_symlink(entry.path(), error).string().starts_with(UpdateInstaller::cacheFolder().string()))
                return true;
        }
        return false;
    };
    // The first two rows give their continuation to the task they await. The two runs return
    // nothing to await, so theirs is let go as soon as start returns; what speaks for them is the
    // log, the quit count and the open file.
    const std::vector<Row> rows{
        {"a check waiting for the feed", [&] { stalled("/latest.json", std::string(4000, ' ')); }, false,
         [&](Continuation then) { QCoro::connect(updater->checkNow(true), &context, std::move(then)); },
         [&] { return server.received().size() > requests; }},
        {"a team check waiting for the thread pool", [] {}, true,
         [&](Continuation then) { QCoro::connect(updater->runningTeam(), &context, std::move(then)); },
         [&] { return heldChecks > 0; }},
        {"a run waiting for its download",
         [&] {
             serveRelease("2.0");
             stalled("/image.tar", std::string(4000, 'x'));
         },
         false,
         [&](const Continuation&) {
             offer();
             updater->update({});
         },
         holdsPartialDownload},
        {"a run waiting for the restart",
         [&] {
             serveRelease("2.0");
             blocker = "a write is running";
         },
         false,
         [&](const Continuation&) {
             offer();
             updater->update({});
         },
         [&] { return updater->phase().kind == Kind::waiting; }},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        blocker.reset();
        row.arrange();
        Updater::Services s = services();
        if (row.holdTeamCheck) {
            // Set before the updater is made, so that its very first team check is held.
            holding = true;
            s.team = [&heldChecks, &holding](const Path& bundle) {
                // Counted before the loop: this is how the test knows that the pool thread has
                // arrived and is being held.
                ++heldChecks;
                while (holding) std::this_thread::sleep_for(1ms);
                return UpdateInstaller::runningTeam(bundle);
            };
        }
        make(std::move(s));
        // Taken just before the flow starts, so only a request made by this row counts as waiting
        // for the feed.
        requests = server.received().size();
        // The continuation's capture lives exactly as long as the frames that await the flow.
        auto capture = std::make_shared<int>();
        // A weak reference doesn't keep the capture alive, so it expires exactly when the last
        // frame holding the continuation is gone.
        const std::weak_ptr<int> frames = capture;
        bool continued = false;
        // The capture is moved in, which leaves the test no strong reference of its own that would
        // keep the weak one from expiring.
        row.start([capture = std::move(capture), &continued] { continued = true; });
        ASSERT_TRUE(waitFor(row.waiting));
        // Lines logged on the way to the wait are expected; a line after this point would be a
        // further step of the flow.
        const std::size_t logged = lines.size();

        // The order matters from here. The updater goes while the flow still waits, then the held
        // check is released and finishes, and then its result is delivered by the event loop. A
        // frame that had survived would be resumed by that delivery and show up below.
        updater.reset();
        holding = false;
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        EXPECT_TRUE(frames.expired());
        EXPECT_FALSE(continued);
        EXPECT_EQ(lines.size(), logged);
        EXPECT_EQ(quits, 0);
        EXPECT_FALSE(holdsPartialDownload()) << "the download's file goes only with its frame";
        EXPECT_TRUE(cacheEntries().empty());
        EXPECT_EQ(AppBundle::readInfo(installed)->version, "1.0");
    }
}

TEST_F(UpdaterFixture, ChecksAndRunsRefuseToOverlap) {
    serveRelease("2.0");
    make();
    // Without a release on offer the call does nothing and the phase stays idle.
    updater->update({});  // nothing on offer
    EXPECT_EQ(updater->phase(), Phase::idle());
    offer();
    pads = {1};
    updater->update({});
    // The unconfirmed Pad keeps the run at the question, so it is still working while the calls
    // below are made.
    ASSERT_TRUE(waitFor([&] { return updater->phase() == Phase::confirm(); }));
    const auto requests = server.received().size();
    // Each of the three calls is refused during a run, and each leaves a trace if it isn't: the
    // check a request, the update a confirmed Pad 1, the skip a missing offer.
    updater->check(true);
    updater->update({1});
    updater->skip();
    EXPECT_FALSE(updater->checking());
    EXPECT_EQ(server.received().size(), requests);
    EXPECT_EQ(updater->confirmedPads(), Updater::PadSet{});
    EXPECT_TRUE(updater->available().has_value());
    updater->cancel();
    ASSERT_TRUE(waitFor([&] { return settled(); }));
}

TEST_F(UpdaterFixture, ALongWaitKeepsTheStagedCopyFreshEverySixHundredPasses) {
    serveRelease("2.0");
    auto s = services();
    // A pass every millisecond brings 600 of them well within the test's time limit. It is set
    // before the updater is made, since the services are handed over there.
    s.timing.restartPass = 1ms;
    updater = std::make_unique<Updater>(s);
    offer();
    // The blocker is asked once per pass; the staged copy is aged at the first pass.
    int passes = 0;
    std::optional<fs::file_time_type> at599;
    // The staged copy's name isn't known to the test, so it is found as the entry beside the
    // installed app; an empty path means there is none.
    const auto staged = [&] {
        for (const auto& entry : fs::directory_iterator(apps))
            if (entry.path().filename() != "Ostrel Bridge.app") return entry.path();
        return Path();
    };
    // Two days back is the age at which the launch test above sees a leftover removed. A copy
    // still waiting for its restart must not reach it, which is why the run renews its time.
    const auto aged = fs::file_time_type::clock::now() - 48h;
    // Takes the place of the fixture's blocker and counts the passes. It answers with the same
    // phrase each time, so the run can't leave the wait by itself.
    updater->restartBlocker = [&]() -> std::optional<std::string> {
        ++passes;
        if (passes == 1) fs::last_write_time(staged(), aged);
        if (passes == 599) at599 = fs::last_write_time(staged());
        return std::string("a write is running");
    };
    updater->update({});
    // Pass 601 can only begin once pass 600 is over, so the renewal has happened by then.
    ASSERT_TRUE(waitFor([&] { return passes >= 601; }, 30s));
    ASSERT_TRUE(at599.has_value());
    // Exactly the aged time, so no earlier pass touched the copy.
    EXPECT_EQ(*at599, aged);
    // A renewed copy is about 48 hours newer than the aged time; the hour of slack keeps the
    // comparison from depending on how long the test took.
    EXPECT_GT(fs::last_write_time(staged()), aged + 47h);
    updater->cancel();
    ASSERT_TRUE(waitFor([&] { return settled(); }));
}

TEST_F(UpdaterFixture, ACheckThatEndsDuringARunOnlyRecordsTheTime) {
    serveRelease("2.0");
    make();
    offer();
    const auto offered = updater->available();
    // Removed so that its return can only come from the check that ends during the run.
    preferences->remove("bridge.updates.lastChecked");
    // The next check's feed answers late; an update run begins meanwhile and waits for a Pad.
    LoopbackHttpServer::Response late;
    late.body = R"({"version": "3.0", "sha256": ")" + std::string(64, 'a') + R"(", "url": ")" +
                server.url("/image.tar") + "\"}";
    // Long enough for the run to begin while this answer is still on its way.
    late.delayMilliseconds = 300;
    server.set("/latest.json", late);
    // Sets the time of this check apart from that of the offer, so the two can't be mistaken
    // below.
    now += 1h;
    const auto requests = server.received().size();
    updater->check(true);
    // The slow request has to reach the server before the feed changes back; the run's own request
    // then finds 2.0 while the check still waits for 3.0.
    ASSERT_TRUE(waitFor([&] { return server.received().size() > requests; }));
    serveRelease("2.0");
    pads = {1};
    // A check under way doesn't keep an update from starting, so both are active from here until
    // the late answer arrives.
    updater->update({});
    ASSERT_TRUE(waitFor([&] { return !updater->checking(); }));
    // The check succeeded, so its time is recorded even though its release is not used.
    EXPECT_EQ(updater->lastChecked(), now);
    EXPECT_TRUE(preferences->contains("bridge.updates.lastChecked"));
    EXPECT_EQ(updater->checkResult(), std::nullopt);  // cleared by the run, not set by the check
    ASSERT_TRUE(waitFor([&] { return updater->phase() == Phase::confirm() || !updater->isWorking(); }));
    EXPECT_EQ(updater->available(), offered);  // 3.0 was dropped
    updater->cancel();
    ASSERT_TRUE(waitFor([&] { return settled(); }));
}

}  // namespace

// The test program has its own main because the timers, signals and network calls need a
// QCoreApplication before the first test runs. It keeps referring to argc and argv, which live in
// main until all tests are done.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
