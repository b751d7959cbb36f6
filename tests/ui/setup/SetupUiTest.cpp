#include "support/TestApplication.h"
#include "ui/common/FakeAppModel.h"
#include "ui/common/FocusRing.h"
#include "ui/common/UiDriving.h"
#include "ui/setup/SetupBlocks.h"
#include "ui/setup/SetupInstallStep.h"
#include "ui/setup/SetupRoutesStep.h"
#include "ui/setup/SetupSteps.h"
#include "ui/setup/SetupWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <QPointer>

#include <algorithm>
#include <map>

namespace {

using SetupView::Step;
using Strings = std::vector<std::string>;

// Timers that fire only when the test says so.
struct TimerRecord {
    struct Entry {
        std::chrono::milliseconds interval{};
        std::function<void()> fire;
        bool running = false;
    };
    std::map<const void*, Entry> timers;

    // Fires every running timer of that interval once.
    int fire(std::chrono::milliseconds interval) {
        int fired = 0;
        for (auto& [id, entry] : timers) {
            if (!entry.running || entry.interval != interval) continue;
            entry.running = false;
            ++fired;
            auto fire = entry.fire;
            fire();
        }
        return fired;
    }
};

class ManualTimer final : public Platform::Timer {
public:
    explicit ManualTimer(std::shared_ptr<TimerRecord> record) : record_(std::move(record)) {}
    ~ManualTimer() override { record_->timers.erase(this); }
    void start(std::chrono::milliseconds interval, bool, std::function<void()> fire) override {
        record_->timers[this] = {interval, std::move(fire), true};
    }
    void stop() override { record_->timers[this].running = false; }

private:
    std::shared_ptr<TimerRecord> record_;
};

// The wakes from sleep of every wait the pages made.
struct WakeRecord {
    std::map<const void*, std::function<void()>> listeners;
    void wake() {
        const auto copy = listeners;
        for (const auto& [id, woke] : copy) woke();
    }
};

class ManualWake final : public Platform::WakeNotifier {
public:
    explicit ManualWake(std::shared_ptr<WakeRecord> record) : record_(std::move(record)) {}
    ~ManualWake() override { record_->listeners.erase(this); }
    bool start(std::function<void()> woke) override {
        record_->listeners[this] = std::move(woke);
        return true;
    }

private:
    std::shared_ptr<WakeRecord> record_;
};

struct Assistant {
    QApplication& application = testApp<QApplication>();
    FakeAppModel model;
    std::shared_ptr<TimerRecord> timers = std::make_shared<TimerRecord>();
    std::shared_ptr<WakeRecord> wakes = std::make_shared<WakeRecord>();
    // The clock that keeps counting while the computer sleeps.
    std::shared_ptr<std::chrono::nanoseconds> clock = std::make_shared<std::chrono::nanoseconds>();
    SetupWindow window{model, SetupServices{[t = timers, w = wakes, c = clock] {
                                                return std::make_unique<Platform::ContinuousWait>(
                                                    std::make_unique<ManualTimer>(t), [c] { return *c; },
                                                    std::make_unique<ManualWake>(w));
                                            },
                                            "/home/ada"}};

    void open() {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void publish() { Q_EMIT model.changed(); }
    // Deleted pages go for good before the next look.
    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::vector<QPushButton*> buttons() {
        settle();
        std::vector<QPushButton*> result;
        for (auto* button : window.findChildren<QPushButton*>()) {
            if (button->isVisibleTo(&window)) result.push_back(button);
        }
        return result;
    }
    QPushButton* button(const QString& title) {
        for (auto* each : buttons()) {
            if (each->text() == title) return each;
        }
        return nullptr;
    }
    Strings titles() {
        Strings result;
        for (auto* each : buttons()) result.push_back(each->text().toStdString());
        return result;
    }
    QLabel* label(const QString& name) {
        settle();
        for (auto* each : window.findChildren<QLabel*>(name)) {
            if (each->isVisibleTo(&window)) return each;
        }
        return nullptr;
    }
    void pressReturn() {
        QTest::keyClick(&window, Qt::Key_Return);
        settle();
    }
};

TEST(SetupWindow, OpensAtWelcomeEachTimeAndSaysWhileItIsOpen) {
    Assistant s;
    EXPECT_EQ(s.window.windowTitle(), "Set up Ostrel Bridge");
    EXPECT_EQ(s.window.objectName(), "setup");
    EXPECT_FALSE(s.model.state.setupWindowOpen);

    s.open();
    EXPECT_TRUE(s.model.state.setupWindowOpen);
    EXPECT_EQ(s.window.step(), Step::welcome);
    // A fixed content: the window can't be resized.
    EXPECT_EQ(s.window.minimumSize(), QSize(760, 520));
    EXPECT_EQ(s.window.maximumSize(), QSize(760, 520));

    s.window.go(Step::done);
    s.window.close();
    EXPECT_FALSE(s.model.state.setupWindowOpen);

    s.open();
    EXPECT_TRUE(s.model.state.setupWindowOpen);
    EXPECT_EQ(s.window.step(), Step::welcome);

    // Escape closes it too.
    QTest::keyClick(&s.window, Qt::Key_Escape);
    EXPECT_FALSE(s.window.isVisible());
    EXPECT_FALSE(s.model.state.setupWindowOpen);
}

TEST(SetupWindow, FollowsStepRequestsOnlyWhileOpenAndClearsThem) {
    Assistant s;
    // Made while closed: not looked at when the window opens.
    s.model.state.setupStepRequest = Step::localNetwork;
    s.open();
    s.publish();
    EXPECT_EQ(s.window.step(), Step::welcome);
    EXPECT_EQ(s.model.state.setupStepRequest, Step::localNetwork);

    s.model.state.setupStepRequest = std::nullopt;
    s.publish();
    EXPECT_EQ(s.window.step(), Step::welcome);

    s.model.calls.clear();
    s.model.state.setupStepRequest = Step::localNetwork;
    s.publish();
    EXPECT_EQ(s.window.step(), Step::localNetwork);
    EXPECT_EQ(s.model.state.setupStepRequest, std::nullopt);
    EXPECT_EQ(s.model.calls, Strings{"setSetupStepRequest"});
}

TEST(SetupWindow, ReturnPressesThePrimaryButtonOnly) {
    Assistant s;
    s.open();
    s.pressReturn();  // "Get started"
    EXPECT_EQ(s.window.step(), Step::soundSwitch);

    // No project: "Continue" is off, and Return with it.
    s.pressReturn();
    EXPECT_EQ(s.window.step(), Step::soundSwitch);
    s.model.state.project = std::filesystem::path("/home/ada/Music/Show.ssproj");
    s.publish();
    s.pressReturn();
    EXPECT_EQ(s.window.step(), Step::localNetwork);

    s.model.calls.clear();
    s.pressReturn();  // "Continue" starts the server and stays
    EXPECT_EQ(s.model.calls, Strings{"startServer"});
    EXPECT_EQ(s.window.step(), Step::localNetwork);

    // Waiting for the system: the prominent "Continue" is not the default.
    s.model.state.serverStarted = true;
    s.publish();
    s.model.calls.clear();
    s.pressReturn();
    EXPECT_TRUE(s.model.calls.empty());
    EXPECT_EQ(s.window.step(), Step::localNetwork);
    EXPECT_EQ(s.titles(), (Strings{"Back", "Continue"}));
    EXPECT_FALSE(s.button("Continue")->isEnabled());

    s.model.state.server.listening = true;
    s.model.state.server.advertised = true;
    s.publish();
    s.pressReturn();
    EXPECT_EQ(s.window.step(), Step::routes);
}

TEST(SetupWindow, ContinueAnywayFiveSecondsAfterTheServerStarted) {
    using namespace std::chrono_literals;
    Assistant s;
    s.open();
    s.window.go(Step::localNetwork);
    EXPECT_EQ(s.timers->fire(5s), 0);  // nothing counts while the server is off

    s.button("Continue")->click();
    EXPECT_EQ(s.model.calls.back(), "startServer");
    s.model.state.serverStarted = true;
    s.publish();
    EXPECT_EQ(s.titles(), (Strings{"Back", "Continue"}));
    EXPECT_EQ(s.timers->fire(5s), 1);
    EXPECT_EQ(s.titles(), (Strings{"Back", "Continue anyway", "Continue"}));
    s.button("Continue anyway")->click();
    s.settle();
    EXPECT_EQ(s.window.step(), Step::routes);

    // Coming back to a running server: the wait counts from the page's appearance.
    s.window.go(Step::localNetwork);
    EXPECT_EQ(s.titles(), (Strings{"Back", "Continue"}));
    EXPECT_EQ(s.timers->fire(5s), 1);
    EXPECT_EQ(s.titles(), (Strings{"Back", "Continue anyway", "Continue"}));
}

// The waits count the time the computer sleeps, when the event loop's timers
// stand still: the first wake after their span ends them.
TEST(SetupWindow, TimeAsleepCountsTowardsThePagesWaits) {
    using namespace std::chrono_literals;
    const struct {
        Step step;
        std::chrono::seconds span;
        QString shownAfter;
    } cases[] = {
        {Step::localNetwork, 5s, "Continue anyway"},
        {Step::connect, 20s, "Open System Settings"},
    };
    for (const auto& c : cases) {
        Assistant s;
        s.model.state.serverStarted = true;
        s.open();
        s.window.go(c.step);
        *s.clock += c.span - 1s;
        s.wakes->wake();
        EXPECT_FALSE(s.button(c.shownAfter)) << SetupView::name(c.step);
        *s.clock += 1s;
        s.wakes->wake();
        EXPECT_TRUE(s.button(c.shownAfter)) << SetupView::name(c.step);
    }
}

// A page rebuilt from the model keeps the keyboard where it was: on the same
// control, or on the one now standing where a vanished one stood.
TEST(SetupWindow, APageRebuiltKeepsTheFocusInItsPlace) {
    Assistant s;
    s.open();
    s.window.go(Step::soundSwitch);
    s.settle();
    s.button("Back")->setFocus(Qt::TabFocusReason);
    s.model.state.soundSwitchInstalled = false;
    s.publish();
    s.settle();
    EXPECT_EQ(QApplication::focusWidget(), s.button("Back"));

    // "Open SoundSwitch" goes with its row once there is a project.
    s.model.state.soundSwitchInstalled = true;
    s.publish();
    s.settle();
    s.button("Open SoundSwitch")->setFocus(Qt::TabFocusReason);
    s.model.state.project = std::filesystem::path("/home/ada/Music/Show.ssproj");
    s.publish();
    s.settle();
    EXPECT_EQ(QApplication::focusWidget(), s.button("Back"));
}

// Asking for the step already shown, directly or through the model, keeps
// its page and what the page holds.
TEST(SetupWindow, TheStepAlreadyShownKeepsItsPage) {
    using namespace std::chrono_literals;
    Assistant s;
    s.model.state.serverStarted = true;
    s.open();
    s.window.go(Step::localNetwork);
    EXPECT_EQ(s.timers->fire(5s), 1);
    const QPointer<StepView> page = s.window.page();

    s.window.go(Step::localNetwork);
    s.model.state.setupStepRequest = Step::localNetwork;
    s.publish();
    s.settle();
    EXPECT_EQ(s.model.state.setupStepRequest, std::nullopt);
    EXPECT_EQ(s.window.page(), page.data());
    EXPECT_TRUE(s.button("Continue anyway"));
}

TEST(SetupWindow, SoundSwitchPageFollowsTheModel) {
    Assistant s;
    s.open();
    s.window.go(Step::soundSwitch);
    s.model.state.soundSwitchInstalled = true;
    s.publish();
    s.model.calls.clear();
    s.button("Open SoundSwitch")->click();
    EXPECT_EQ(s.model.calls, Strings{"openSoundSwitch"});
    EXPECT_FALSE(s.button("Continue")->isEnabled());

    // The next check brings the project: row P, and Continue without a click.
    s.model.state.project = std::filesystem::path("/home/ada/Music/Club Night.ssproj");
    s.publish();
    EXPECT_EQ(s.button("Open SoundSwitch"), nullptr);
    EXPECT_TRUE(s.button("Continue")->isEnabled());
    ASSERT_TRUE(s.label("title"));
}

TEST(DoneStep, FinishAppliesTheBoxThenMarksSetupDone) {
    testApp<QApplication>();
    const struct {
        const char* what;
        bool box;
        bool loginItem;
        std::optional<std::string> refusal;
        Strings calls;
        bool closes;
        bool boxAfter;
    } cases[] = {
        {"first run, ticked", true, false, std::nullopt, {"setOpenAtLogin:1", "setSetupDone"}, true, true},
        {"unticked, item off: nothing to change", false, false, std::nullopt, {"setSetupDone"}, true, false},
        {"unticking an item that is on", false, true, std::nullopt, {"setOpenAtLogin:0", "setSetupDone"}, true, false},
        {"refused: stays, box snaps back",
         true,
         false,
         "Couldn't change it: no. Move Ostrel Bridge to Applications "
         "and try again.",
         {"setOpenAtLogin:1"},
         false,
         false},
    };
    for (const auto& c : cases) {
        FakeAppModel model;
        model.state.openAtLogin = c.loginItem;
        model.loginRefusal = c.refusal;
        bool box = c.box;
        EXPECT_EQ(DoneStep::finish(model, box), c.closes) << c.what;
        EXPECT_EQ(model.calls, c.calls) << c.what;
        EXPECT_EQ(box, c.boxAfter) << c.what;
        EXPECT_EQ(model.state.setupDone, c.closes) << c.what;
    }
}

TEST(DoneStep, FirstRunRegistersAndClosesARefusalKeepsTheWindowOpen) {
    Assistant s;
    s.open();
    s.model.calls.clear();
    s.window.go(Step::done);
    EXPECT_EQ(s.model.calls, (Strings{"refreshOpenAtLogin", "setLoginError"}));
    auto* box = s.window.findChild<QCheckBox*>();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isChecked());  // offered ticked to a first-time user

    s.model.loginRefusal = "Couldn't change it: refused. Move Ostrel Bridge to Applications and try again.";
    s.pressReturn();
    EXPECT_TRUE(s.window.isVisible());
    EXPECT_FALSE(s.model.state.setupDone);
    EXPECT_FALSE(box->isChecked());
    QLabel* error = s.label("loginError");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text().toStdString(), *s.model.loginRefusal);

    // Ticked again by the user, and the system now agrees.
    s.model.loginRefusal.reset();
    box->click();
    s.model.calls.clear();
    s.button("Done")->click();
    EXPECT_EQ(s.model.calls, (Strings{"setOpenAtLogin:1", "setSetupDone", "setSetupWindowOpen"}));
    EXPECT_TRUE(s.model.state.setupDone);
    EXPECT_FALSE(s.window.isVisible());
    EXPECT_FALSE(s.model.state.setupWindowOpen);
}

TEST(DoneStep, LaterRunsMirrorTheLoginItem) {
    Assistant s;
    s.model.state.setupDone = true;
    s.model.state.openAtLogin = false;
    s.open();
    s.window.go(Step::done);
    EXPECT_FALSE(s.window.findChild<QCheckBox*>()->isChecked());
}

TEST(SetupBlocks, RowBoxDividesOnlyBetweenRows) {
    testApp<QApplication>();
    for (int rows = 0; rows <= 3; ++rows) {
        std::vector<QWidget*> widgets;
        for (int i = 0; i < rows; ++i) widgets.push_back(new QWidget);
        RowBox box(widgets);
        EXPECT_EQ(box.dividers(), std::max(0, rows - 1));
    }
}

TEST(SetupBlocks, CheckIconKeepsOnePlaceForEveryState) {
    testApp<QApplication>();
    for (auto state : {CheckState::done, CheckState::waiting, CheckState::attention, CheckState::todo}) {
        CheckIcon icon(state);
        EXPECT_EQ(icon.size(), QSize(22, 22));
        EXPECT_FALSE(icon.accessibleName().isEmpty());
        EXPECT_EQ(icon.findChild<Spinner*>() != nullptr, state == CheckState::waiting);
    }
}

// ---- Connections and Install -------------------------------------------------------

AppModelInterface::RouteRow routeRow(AppModelInterface::RouteRow::Kind kind, std::string device,
                                     AppModelInterface::RouteRow::Live live, bool enabled = false) {
    AppModelInterface::RouteRow row;
    row.kind = kind;
    row.device = std::move(device);
    row.live = live;
    row.enabled = enabled;
    return row;
}

using Kind = AppModelInterface::RouteRow::Kind;
using Live = AppModelInterface::RouteRow::Live;

std::vector<QCheckBox*> visibleBoxes(Assistant& s) {
    s.settle();
    std::vector<QCheckBox*> result;
    for (auto* box : s.window.findChildren<QCheckBox*>()) {
        if (box->isVisibleTo(&s.window)) result.push_back(box);
    }
    return result;
}

size_t count(const Strings& calls, const std::string& start) {
    return static_cast<size_t>(
        std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.starts_with(start); }));
}

TEST(RoutesStep, TicksNewRoutesOnAppearanceAndOnKeyChangesNotOnTicks) {
    Assistant s;
    s.model.state.setupDone = true;
    s.model.state.devices = {"Ostrel Pad"};
    s.model.rowsValue = {routeRow(Kind::mac, "Ostrel Pad", Live::online, true),
                         routeRow(Kind::usb, "iPad", Live::offline)};
    s.open();
    s.window.go(Step::routes);
    EXPECT_EQ(count(s.model.calls, "setDevices"), 0u) << "after setup, an offline iPad isn't ticked by itself";

    // The iPad comes online: one tick.
    s.model.calls.clear();
    s.model.rowsValue[1].live = Live::online;
    s.publish();
    EXPECT_EQ(s.model.calls, (Strings{"setDevices:Ostrel Pad:iPad"}));

    // The model takes the tick: the key list is the same, nothing more.
    s.model.calls.clear();
    s.model.rowsValue[1].enabled = true;
    s.model.state.devices = {"Ostrel Pad", "iPad"};
    s.publish();
    EXPECT_TRUE(s.model.calls.empty());

    // The user unticks the Mac: the model is told, nothing is ticked back.
    auto boxes = visibleBoxes(s);
    ASSERT_EQ(boxes.size(), 3u) << "USB-C, this Mac, and the Wi-Fi row that explains sessions";
    EXPECT_EQ(boxes[0]->text(), "iPad over USB-C");
    EXPECT_EQ(boxes[1]->text(), "Ostrel Pad on this Mac");
    EXPECT_FALSE(boxes[2]->isEnabled());
    s.model.calls.clear();
    boxes[1]->click();
    EXPECT_EQ(s.model.calls, (Strings{"setRoute:Ostrel Pad:0"}));
    // Applied values come with signals blocked: the page rebuilt from the
    // model shows its tick without calling it again.
    EXPECT_TRUE(visibleBoxes(s)[1]->isChecked());
    EXPECT_EQ(s.model.calls.size(), 1u);
}

TEST(RoutesStep, APageLeftBehindTicksNothing) {
    Assistant s;
    s.model.state.setupDone = true;
    s.model.rowsValue = {routeRow(Kind::usb, "iPad", Live::offline)};
    s.open();
    s.window.go(Step::routes);
    s.window.go(Step::install);
    // Before the left page is gone, the iPad comes online.
    s.model.calls.clear();
    s.model.rowsValue[0].live = Live::online;
    s.publish();
    EXPECT_EQ(count(s.model.calls, "setDevices"), 0u);
}

TEST(RoutesStep, FirstSetupTicksEveryRouteNotUntickedBefore) {
    Assistant s;
    s.model.rowsValue = {routeRow(Kind::mac, "Ostrel Pad", Live::online), routeRow(Kind::usb, "iPad", Live::offline),
                         routeRow(Kind::wifi, "Session 1", Live::sessionEmpty)};
    s.model.state.untickedRoutes = {"session 1"};
    s.model.state.devices = {"Desk"};
    s.open();
    s.model.calls.clear();
    s.window.go(Step::routes);
    EXPECT_EQ(s.model.calls, (Strings{"setDevices:Desk:Ostrel Pad:iPad"}));
    EXPECT_EQ(visibleBoxes(s).size(), 3u) << "a Wi-Fi row: no row explaining sessions";
}

TEST(RoutesStep, WhileBusyTheTicksAreDisabledAndContinueNeedsATickedName) {
    Assistant s;
    s.model.state.setupDone = true;
    s.model.state.busy = true;
    s.model.rowsValue = {routeRow(Kind::usb, "iPad", Live::online, true)};
    s.open();
    s.window.go(Step::routes);
    EXPECT_FALSE(s.button("Continue")->isEnabled());
    s.model.calls.clear();
    QTest::mouseClick(visibleBoxes(s)[0], Qt::LeftButton);
    EXPECT_TRUE(s.model.calls.empty());

    s.model.state.devices = {"iPad"};
    s.model.state.busy = false;
    s.publish();
    EXPECT_TRUE(s.button("Continue")->isEnabled());
    EXPECT_TRUE(visibleBoxes(s)[0]->isEnabled());
}

TEST(RoutesStep, EachWayOfTickingCallsTheModelOnceAndTheBoxKeepsTheFocus) {
    for (Way way : {Way::click, Way::space, Way::accessibleToggle}) {
        Assistant s;
        s.model.state.setupDone = true;
        s.model.state.devices = {"Ostrel Pad"};
        s.model.rowsValue = {routeRow(Kind::mac, "Ostrel Pad", Live::online, true)};
        s.model.rowsValue[0].install = AppModelInterface::RouteRow::Install::installed;
        s.open();
        s.window.go(Step::routes);
        QPointer<QCheckBox> box = visibleBoxes(s)[0];
        box->setFocus(Qt::TabFocusReason);
        s.model.calls.clear();
        drive(box, way);
        EXPECT_EQ(s.model.calls, Strings{"setRoute:Ostrel Pad:0"}) << wayName(way);
        // The model kept the tick: the box springs back, and stays the one
        // the keyboard is on.
        ASSERT_EQ(visibleBoxes(s)[0], box.data()) << wayName(way);
        EXPECT_TRUE(box->isChecked()) << wayName(way);
        EXPECT_EQ(QApplication::focusWidget(), box.data()) << wayName(way);

        // The model takes the untick, and the row has no install state any
        // more: the same box shows it, without a call.
        s.model.calls.clear();
        s.model.rowsValue[0].enabled = false;
        s.model.rowsValue[0].install.reset();
        s.model.state.devices.clear();
        s.publish();
        s.settle();
        ASSERT_TRUE(box) << wayName(way);
        EXPECT_FALSE(box->isChecked()) << wayName(way);
        EXPECT_FALSE(s.button("Continue")->isEnabled()) << wayName(way);
        EXPECT_TRUE(s.model.calls.empty()) << wayName(way);
    }
}

TEST(RoutesStep, TabFollowsTheRowsThenTheButtons) {
    Assistant s;
    s.model.state.setupDone = true;
    s.model.state.devices = {"iPad"};
    s.model.rowsValue = {routeRow(Kind::usb, "iPad", Live::offline, true),
                         routeRow(Kind::mac, "Ostrel Pad", Live::online)};
    s.open();
    s.window.go(Step::routes);
    s.settle();
    QCheckBox* first = visibleBoxes(s)[0];
    EXPECT_EQ(tabWalk(s.window, first),
              (Strings{"Show me how", "Ostrel Pad on this Mac", "Show me how", "Back", "Continue"}));
}

// Two rows offer "Show me how": each says which connection it helps with.
TEST(RoutesStep, HelpButtonsSayWhichConnection) {
    Assistant s;
    s.model.state.setupDone = true;
    s.model.rowsValue = {routeRow(Kind::usb, "iPad", Live::offline)};
    s.open();
    s.window.go(Step::routes);
    Strings helps;
    for (QPushButton* button : s.buttons())
        if (button->text() == "Show me how") helps.push_back(accessibleDescription(button));
    EXPECT_EQ(helps, (Strings{"iPad over USB-C", "iPad over Wi-Fi"}));
}

TEST(RoutesStep, HelpButtonsOpenTheirSheetAndDoneClosesIt) {
    Assistant s;
    s.model.state.setupDone = true;
    s.model.state.pluggedIPads = {"iPad"};
    s.model.rowsValue = {routeRow(Kind::usb, "iPad", Live::pluggedNotEnabled)};
    s.open();
    s.window.go(Step::routes);
    auto* page = qobject_cast<RoutesStep*>(s.window.page());
    ASSERT_TRUE(page);

    s.button("Help me enable it")->click();
    ASSERT_TRUE(page->sheet());
    EXPECT_EQ(page->sheet()->helper(), SetupViewModel::Helper::usb);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page->sheet()));
    EXPECT_EQ(page->sheet()->width(), 560);
    QPointer<HelperSheet> sheet = page->sheet();
    s.model.calls.clear();
    for (auto* button : sheet->findChildren<QPushButton*>()) {
        if (button->text() == "Open Audio MIDI Setup") button->click();
    }
    EXPECT_EQ(s.model.calls, Strings{"openAudioMIDISetup"});
    QTest::keyClick(sheet, Qt::Key_Return);
    EXPECT_FALSE(sheet && sheet->isVisible()) << "Return presses Done";

    s.button("Show me how")->click();  // the row explaining sessions
    ASSERT_TRUE(page->sheet());
    EXPECT_EQ(page->sheet()->helper(), SetupViewModel::Helper::wifi);
    sheet = page->sheet();
    s.window.go(Step::install);
    s.settle();
    EXPECT_FALSE(sheet && sheet->isVisible()) << "leaving the step closes its sheet";
}

TEST(RoutesStep, AHelpSheetFitsWhatItShowsAsTheModelChanges) {
    Assistant s;
    s.model.state.setupDone = true;
    s.model.rowsValue = {routeRow(Kind::usb, "iPad", Live::offline)};
    s.open();
    s.window.go(Step::routes);
    auto* page = qobject_cast<RoutesStep*>(s.window.page());
    page->help(SetupViewModel::Helper::wifi);
    HelperSheet* sheet = page->sheet();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    const auto doneBottomGap = [&] {
        for (auto* button : sheet->findChildren<QPushButton*>()) {
            if (button->text() == "Done") return sheet->height() - button->geometry().bottom() - 1;
        }
        return -1;
    };
    EXPECT_EQ(doneBottomGap(), 22);

    // Sessions appear, with longer texts: the sheet shows the new rows alone
    // and is as tall as they need, with no room left over.
    s.model.state.midiSources = {{{"Studio Session"}, Strings{}, 0}, {{"Booth"}, Strings{"Anna"}, 1}};
    s.publish();
    s.settle();
    EXPECT_EQ(sheet->width(), 560);
    EXPECT_EQ(doneBottomGap(), 22);
    int titles = 0;
    for (auto* label : sheet->findChildren<QLabel*>(QStringLiteral("sheetTitle"))) titles += label->isVisibleTo(sheet);
    EXPECT_EQ(titles, 1);
}

MappingInstaller::Plan needsWrite() {
    MappingInstaller::Plan plan;
    plan.newMappingData = std::vector<uint8_t>{1};
    return plan;
}

// Each new step has the keyboard, so that a screen reader reads it: its
// default button where it has an enabled one, else its first control (what
// comes after Back rather than Back); the focus shows from that moment, on
// the accent-filled button too. Only a default button that Return presses is
// announced as the default. From there Tab walks the step as it reads: the
// content's controls, then the buttons in their row.
TEST(SetupWindow, EachNewStepGivesTheKeyboardItsDefaultButtonOrFirstControlAndTabReadsOn) {
    Assistant s;
    FocusRing ring;
    s.model.state.devices = {"iPad"};
    s.model.rowsValue = {routeRow(Kind::usb, "iPad", Live::offline, true)};
    s.model.state.plan = needsWrite();
    s.open();
    const struct {
        Step step;
        std::string focus;
        Strings after;
    } cases[] = {
        {Step::welcome, "Get started", {}},
        // No project: "Continue" is off, the row's button comes first.
        {Step::soundSwitch, "Open SoundSwitch", {"Back"}},
        {Step::localNetwork, "Continue", {"Back"}},
        {Step::routes, "Continue", {"iPad over USB-C", "Show me how", "Show me how", "Back"}},
        {Step::install, "Install", {"Back"}},
        // Nothing found yet: "Continue" is off.
        {Step::connect, "Turn on", {"Open SoundSwitch", "Back", "Skip"}},
        {Step::done, "Done", {"Open Ostrel Bridge at login", "Back"}},
    };
    for (const auto& c : cases) {
        s.window.go(c.step);
        s.settle();
        QWidget* focus = s.window.focusWidget();
        ASSERT_NE(focus, nullptr) << SetupView::name(c.step);
        EXPECT_TRUE(s.window.page()->isAncestorOf(focus)) << SetupView::name(c.step);
        EXPECT_EQ(accessibleName(focus), c.focus) << SetupView::name(c.step);
        for (QPushButton* button : s.buttons())
            EXPECT_EQ(button->isDefault(), SetupButtons::isPrimary(*button) && button->isEnabled())
                << SetupView::name(c.step) << ": " << button->text().toStdString();
        EXPECT_EQ(tabWalk(s.window, focus), c.after) << SetupView::name(c.step);
    }
    // A step whose content has nothing to press and whose Continue is off
    // lands on Skip, not on Back, where a second Space would go back a step.
    s.model.state.serverStarted = true;
    s.model.state.soundSwitchInstalled = false;
    s.window.go(Step::connect);
    s.settle();
    EXPECT_EQ(accessibleName(s.window.focusWidget()), "Skip");
    s.window.go(Step::welcome);
    s.settle();
    EXPECT_GE(focusMarkShare(*s.button("Get started"), s.window), 1.0);
}

TEST(InstallStep, TheButtonPassesTheRunningStateItWasBuiltWith) {
    Assistant s;
    s.model.state.plan = needsWrite();
    s.model.state.soundSwitchRunning = true;
    s.model.state.message = AppModelInterface::Message{"Restored the backup.", false};
    s.open();
    s.window.go(Step::install);
    EXPECT_EQ(s.model.state.message, std::nullopt) << "an earlier outcome is cleared on appearing";
    QPushButton* install = s.button("Close SoundSwitch and install");
    ASSERT_TRUE(install);
    EXPECT_TRUE(s.label("warning"));
    s.model.calls.clear();
    install->click();
    EXPECT_EQ(s.model.calls, Strings{"installNow:1"});
    s.model.finishInstalls();

    s.model.state.soundSwitchRunning = false;
    s.publish();
    s.model.calls.clear();
    s.button("Install")->click();
    EXPECT_EQ(s.model.calls, Strings{"installNow:0"});
    s.model.finishInstalls();
}

TEST(InstallStep, TheResultLineShowsOnlyAfterTheInstallReturnedAndNotOnComingBack) {
    Assistant s;
    s.model.state.plan = needsWrite();
    s.open();
    s.window.go(Step::install);
    s.button("Install")->click();
    // The install runs: the model publishes its busy state and outcome.
    s.model.state.busy = true;
    s.model.state.progress = "Installing…";
    s.publish();
    EXPECT_EQ(s.label("progress")->text(), "Installing…");
    EXPECT_FALSE(s.button("Back")->isEnabled());
    s.model.state.busy = false;
    s.model.state.progress.reset();
    s.model.state.message = AppModelInterface::Message{"Installed for USB-C. A backup was saved first.", false};
    s.model.state.plan->newMappingData.reset();
    s.publish();
    EXPECT_FALSE(s.label("resultText")) << "not before installNow returned";

    s.model.finishInstalls();
    QCoreApplication::processEvents();
    ASSERT_TRUE(s.label("resultText"));
    EXPECT_EQ(s.label("resultText")->text(), "Installed for USB-C. A backup was saved first.");
    EXPECT_TRUE(s.button("Continue")->isEnabled());

    s.window.go(Step::routes);
    s.window.go(Step::install);
    EXPECT_FALSE(s.label("resultText"));
    EXPECT_EQ(s.model.state.message, std::nullopt);
}

TEST(ConnectStep, TheHintComesTwentySecondsInAndARouteButtonTicksBeforeShowingTheInstall) {
    using namespace std::chrono_literals;
    Assistant s;
    s.model.state.serverStarted = true;
    AppModelInterface::RouteRow mac = routeRow(Kind::mac, "Ostrel Pad", Live::online);
    mac.inProject = true;
    s.model.heardValue = {mac};
    s.open();
    s.window.go(Step::connect);
    EXPECT_FALSE(s.button("Open System Settings")) << "no hint before 20 s";
    EXPECT_EQ(s.timers->fire(20s), 1);
    ASSERT_TRUE(s.button("Open System Settings"));
    s.model.calls.clear();
    s.button("Open System Settings")->click();
    EXPECT_EQ(s.model.calls, Strings{"perform:Open System Settings"});

    // The heard Mac row is in the project but unticked.
    s.model.calls.clear();
    s.button("Tick and install…")->click();
    s.settle();
    EXPECT_EQ(s.model.calls.front(), "setRoute:Ostrel Pad:1");
    EXPECT_EQ(s.window.step(), Step::install);

    // Back on the page, a fresh wait; a ticked row outside the project is only shown its install.
    s.model.heardValue[0].enabled = true;
    s.model.heardValue[0].inProject = false;
    s.window.go(Step::connect);
    EXPECT_FALSE(s.button("Open System Settings"));
    s.model.calls.clear();
    s.button("Install…")->click();
    s.settle();
    EXPECT_EQ(count(s.model.calls, "setRoute"), 0u);
    EXPECT_EQ(s.window.step(), Step::install);
}

TEST(SetupPages, ImagesThatCarryStateAreNamed) {
    Assistant s;
    AppModelInterface::RouteRow usb = routeRow(Kind::usb, "iPad", Live::offline, true);
    usb.install = AppModelInterface::RouteRow::Install::missing;
    AppModelInterface::RouteRow mac = routeRow(Kind::mac, "Ostrel Pad", Live::online, true);
    mac.install = AppModelInterface::RouteRow::Install::outOfDate;
    AppModelInterface::RouteRow session = routeRow(Kind::wifi, "Session 1", Live::closedToOstrelPad);
    s.model.rowsValue = {mac, usb, session};
    s.model.state.plan = needsWrite();
    s.model.state.soundSwitchRunning = true;
    s.open();
    const struct {
        Step step;
        Strings names;
    } cases[] = {
        // A state line without an icon (the offline USB-C row) has none to name.
        {Step::routes, {"Needs attention", "Done"}},
        // The warning's sign and the arrows between its phases are decoration,
        // and each row's symbol says no more than its status in words: none
        // of them is presented.
        {Step::install, {}},
        // A check row's icon is one image saying its state, the spinner included.
        {Step::connect, {"Needs attention", "Waiting", "Done"}},
    };
    for (const auto& c : cases) {
        s.window.go(c.step);
        s.settle();
        EXPECT_EQ(shownImageNames(s.window), c.names) << SetupView::name(c.step);
    }
}

}  // namespace
