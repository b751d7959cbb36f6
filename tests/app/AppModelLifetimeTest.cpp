#include "app/AppModelFixture.h"
#include "platform/TimeStyle.h"

#include <thread>

namespace {

using namespace AppModelTesting;

using Strings = std::vector<std::string>;

TEST_F(AppModelTest, ChangesAreAnnouncedOncePerTurnAndChecksOnlyWhenSomethingChanged) {
    start();
    int announcements = 0;
    QObject::connect(model.get(), &AppModelInterface::changed, [&] { ++announcements; });
    runQueuedTasks();
    announcements = 0;

    model->setSettingsTab(AppModel::SettingsTab::mappings);
    model->setSetupWindowOpen(true);
    model->appendLog("one");
    EXPECT_EQ(announcements, 0);
    runQueuedTasks();
    EXPECT_EQ(announcements, 1);

    // A check that finds everything as it was leaves the windows alone.
    tick();
    tick();
    runQueuedTasks();
    EXPECT_EQ(announcements, 1);

    // One that finds a new answer, even one only asked for derivations, says so.
    opener->soundSwitchInstalled = false;
    tick();
    runQueuedTasks();
    EXPECT_EQ(announcements, 2);
    EXPECT_FALSE(model->soundSwitchInstalled());
    EXPECT_TRUE(model->needsAttention());
    midiSystem.endpoints = {FakeMIDISystem::endpoint("1:0", "Ostrel Pad")};
    tick();
    runQueuedTasks();
    EXPECT_EQ(announcements, 3);

    // The first check of a new day, and only that one, has the windows word
    // their dates again.
    now += 24h;
    tick();
    tick();
    runQueuedTasks();
    EXPECT_EQ(announcements, 4);
}

TEST_F(AppModelTest, TheLogKeepsTheLast200LinesEachStampedAndOnOneLine) {
    start();
    const std::string stamp = "[" + Platform::mediumTime(now) + "] ";
    model->appendLog(
        "a\nb\tc\x7f"
        "d\u0085eé");
    EXPECT_EQ(model->log().back(), stamp + "abcdeé");

    for (int i = 1; i <= 201; ++i) model->appendLog("line " + std::to_string(i));
    ASSERT_EQ(model->log().size(), AppModel::logLimit);
    EXPECT_EQ(model->log().front(), stamp + "line 2");
    EXPECT_EQ(model->log().back(), stamp + "line 201");
}

// However often the server's thread hands over lines and snapshots, the main
// thread gets one task for all that waits: the lines in their order, and the
// newest snapshot.
TEST_F(AppModelTest, WhatTheServerHandsOverWaitsForOneMainThreadTask) {
    start();
    runQueuedTasks();
    const std::size_t before = model->log().size();

    struct TaskCounter : QObject {
        int tasks = 0;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (watched == QCoreApplication::instance() && event->type() == QEvent::MetaCall) ++tasks;
            return false;
        }
    } counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    std::thread serverThread([&] {
        for (std::int64_t id = 1; id <= 100; ++id) {
            BridgeServer::Snapshot snapshot;
            snapshot.clients = {{id, "192.168.1.20", AppHello::make(AppHello::Route::usb, "1.0")}};
            server->onChange(snapshot);
            if (id % 40 == 0) server->onLog("Line " + std::to_string(id));
        }
    });
    serverThread.join();
    runQueuedTasks();
    QCoreApplication::instance()->removeEventFilter(&counter);

    EXPECT_EQ(counter.tasks, 1);
    EXPECT_EQ(logSince(before), (Strings{"Line 40", "Line 80"}));
    ASSERT_EQ(model->server().clients.size(), 1u);
    EXPECT_EQ(model->server().clients[0].id, 100);
}

TEST_F(AppModelTest, NothingQueuedRunsOnceTheModelIsGone) {
    const auto club = makeProject("Club");
    std::ofstream(preferencesFile()) << R"({"bridge.macRouteChecked": true, "bridge.localNetworkAsked": true})";
    start();
    runQueuedTasks();
    const std::size_t statuses = server->statusCount();

    // The server's thread, the watcher and the wake signal all queue work.
    std::thread serverThread([&] {
        BridgeServer::Snapshot snapshot;
        snapshot.project = club;
        server->onLog("A Pad connected.");
        server->onChange(snapshot);
    });
    serverThread.join();
    midiSystem.endpoints = {FakeMIDISystem::endpoint("1:0", "Ostrel Pad")};
    soundSwitch->running = FakeSoundSwitch::process(9);
    tick();
    const std::size_t afterTick = server->statusCount();
    wake->woke();

    const auto onLog = server->onLog;
    model.reset();
    onLog("Late line.");  // after the model, from a server that outlived it
    runQueuedTasks();
    EXPECT_EQ(server->statusCount(), afterTick);
    EXPECT_GT(afterTick, statuses);  // the tick itself did push
    EXPECT_TRUE(timers->running().empty());
    EXPECT_FALSE(wake->woke);
}

}  // namespace
