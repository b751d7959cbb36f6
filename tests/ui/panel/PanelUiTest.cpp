#include "ui/panel/OstrelBridgeApp.h"
#include "ui/panel/PanelView.h"
#include "ui/panel/PanelWidgets.h"
#include "ui/panel/TrayIcon.h"

#include "support/TestApplication.h"
#include "ui/common/FakeAppModel.h"
#include "ui/common/UiDriving.h"
#include "ui/settings/GeneralTab.h"
#include "ui/settings/MappingsTab.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/update/FakeUpdater.h"
#include "ui/update/UpdateBanner.h"
#include "ui/update/UpdateSection.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using Action = AppModelInterface::Problem::Action;
using Problem = AppModelInterface::Problem;
using Severity = Problem::Severity;
using CheckItem = AppModelInterface::CheckItem;
using RouteRow = AppModelInterface::RouteRow;
using Strings = std::vector<std::string>;

Problem problem(std::optional<Action> action, Severity severity = Severity::advice) {
    return {Problem::Kind::macSlept(), severity, "SoundSwitch stopped hearing MIDI after the Mac slept.", action};
}

// A panel over a fake model, writing down what it asks of the application.
struct Panel {
    QApplication& application = testApp<QApplication>();
    FakeAppModel model;
    Strings navigation;
    PanelView view{model,
                   {[this] { navigation.push_back("settings"); }, [this] { navigation.push_back("setup"); },
                    [this] { navigation.push_back("quit"); }}};

    void publish() { emit model.changed(); }
    // Shown, as the panel follows the model only while it is on screen; the
    // re-plan its showing asks for is forgotten.
    void show() {
        view.show();
        model.calls.clear();
    }
    QPushButton* cardButton(std::size_t index = 0) const {
        return static_cast<ProblemCard*>(view.cards().at(index))->button();
    }
};

TEST(PanelView, EachCardRunsExactlyItsOwnFixOnce) {
    const struct {
        Action action;
        Strings calls;
        Strings navigation;
    } cases[] = {
        {Action::details, {"setSettingsTab:2"}, {"settings"}},
        {Action::install, {"listRoutesInUse", "setSettingsTab:1"}, {"settings"}},
        {Action::continueSetup, {"perform:Continue setup"}, {"setup"}},
        {Action::openSoundSwitch, {"perform:Open SoundSwitch"}, {}},
        {Action::openAudioMIDISetup, {"perform:Open Audio MIDI Setup"}, {}},
        {Action::restartSoundSwitch, {"perform:Restart SoundSwitch"}, {}},
        {Action::openLocalNetworkSettings, {"perform:Open System Settings"}, {}},
        {Action::turnOnLocalNetwork, {"perform:Turn on"}, {}},
    };
    for (const auto& c : cases) {
        Panel panel;
        panel.show();
        panel.model.problemsValue = {problem(c.action)};
        panel.publish();
        ASSERT_EQ(panel.view.cards().size(), 1u);
        panel.cardButton()->click();
        EXPECT_EQ(panel.model.calls, c.calls) << static_cast<int>(c.action);
        EXPECT_EQ(panel.navigation, c.navigation) << static_cast<int>(c.action);
    }
}

// Every image whose colour or shape says something carries it in words for
// assistive technologies; one that only repeats the words beside it (the
// status dot beside "Waiting for Ostrel Pad") is not presented.
TEST(PanelView, ImagesThatCarryStateAreNamed) {
    using Status = AppModelInterface::Status;
    const struct {
        Status status;
        Strings dot;
    } statuses[] = {
        {Status::cantReach(), {"Needs attention"}},
        {Status::soundSwitchClosed(), {}},
        {Status::waiting(), {}},
        {Status::ready(RouteRow{.kind = RouteRow::Kind::usb, .device = "iPad", .live = RouteRow::Live::online}), {}},
    };
    for (const auto& c : statuses) {
        Panel panel;
        panel.model.statusValue = c.status;
        panel.model.problemsValue = {problem(Action::details)};
        panel.model.checklistValue = {{"soundswitch", "SoundSwitch", "open", std::nullopt, true, std::nullopt},
                                      {"ipad", "iPad", "not connected", std::nullopt, false, std::nullopt}};
        panel.publish();
        panel.view.show();
        // In reading order: the cards stand above the checklist.
        Strings expected = c.dot;
        for (const char* name : {"Warning", "Done", "Not done"}) expected.emplace_back(name);
        EXPECT_EQ(shownImageNames(panel.view), expected) << panel.view.statusHeader()->sentence().toStdString();
    }
}

// The application over a fake model.
struct TestApp {
    FakeAppModel* model;
    OstrelBridgeApp app;

    explicit TestApp(bool setupDone = true, UpdaterInterface* updater = nullptr)
        : model(new FakeAppModel), app(adopt(model, setupDone), SetupServices::live(), updater) {}

    static std::unique_ptr<AppModelInterface> adopt(FakeAppModel* model, bool setupDone) {
        testApp<QApplication>();
        model->state.setupDone = setupDone;
        return std::unique_ptr<AppModelInterface>(model);
    }
};

// Assistive technologies read the panel as it shows: cards made after the
// checklist are still read before it, and the update banner, placed by the
// application later, between the two.
TEST(OstrelBridgeApp, PanelReadsInTheOrderItShows) {
    FakeUpdater updater;
    updater.updatedFromValue = "1.9";
    TestApp test(true, &updater);
    FakeAppModel* model = test.model;
    model->checklistValue = {{"soundswitch", "SoundSwitch", "not open", std::nullopt, false,
                              CheckItem::Button{"Open", Action::openSoundSwitch}}};
    OstrelBridgeApp& app = test.app;
    app.setTrayProbe([] { return true; });
    app.start();
    app.showPanel();
    model->problemsValue = {problem(Action::restartSoundSwitch, Severity::blocking)};
    emit model->changed();
    QCoreApplication::processEvents();  // a card made while shown shows on the next turn
    EXPECT_EQ(readingOrder(app.panel()),
              (Strings{"Warning", "Restart SoundSwitch", "Done", "Dismiss", "Not done", "Open", "Settings…", "Quit"}));
}

// The Updates section, placed in the General tab by the application after
// the tab was made, is read where it shows: before the version.
TEST(OstrelBridgeApp, GeneralTabReadsInTheOrderItShows) {
    FakeUpdater updater;
    TestApp test(true, &updater);
    OstrelBridgeApp& app = test.app;
    app.showSettings();
    const Strings order = readingOrder(app.settingsWindow(), true);
    const auto at = [&order](const std::string& name) { return std::find(order.begin(), order.end(), name); };
    ASSERT_NE(at("Check Now"), order.end());
    ASSERT_NE(at("Version"), order.end());
    EXPECT_LT(at("Run setup again…"), at("Updates"));
    EXPECT_LT(at("Check Now"), at("Version"));
}

TEST(OstrelBridgeApp, TabWalksTheGeneralTabUpdatesIncluded) {
    FakeUpdater updater;
    TestApp test(true, &updater);
    OstrelBridgeApp& app = test.app;
    app.showSettings();
    EXPECT_EQ(tabWalk(app.settingsWindow(), app.settingsWindow().findChild<QTabBar*>()),
              (Strings{"Open at login", "Open Audio MIDI Setup when an iPad needs enabling", "Run setup again…",
                       "Check for updates automatically", "Check Now"}));
}

// Without a pointer: Tab walks the panel as it reads (cards, update notices,
// the offer and its notes' link, the checklist, then the buttons), each stop
// named; buttons that read alike say which item they act on; and each
// control shows the focus the moment it has it.
TEST(OstrelBridgeApp, KeyboardWalksThePanelAsItReadsAndEveryFocusShows) {
    for (const bool tray : {false, true}) {
        SCOPED_TRACE(tray ? "popup" : "window");
        FakeUpdater updater;
        updater.updatedFromValue = "1.9";
        updater.failedUpdateValue = "2.2";
        updater.availableValue = offeredRelease();
        updater.availableValue->notes = "- Faster sync\nSee [the release page](https://example.com/notes).";
        TestApp test(true, &updater);
        FakeAppModel& model = *test.model;
        model.problemsValue = {
            problem(Action::details),
            {Problem::Kind::mappings(), Severity::advice, "Ostrel Pad’s mappings are missing.", Action::details}};
        model.checklistValue = {{"soundswitch", "SoundSwitch", "not open", std::nullopt, false,
                                 CheckItem::Button{"Open", Action::openSoundSwitch}}};
        emit model.changed();
        test.app.setTrayProbe([tray] { return tray; });
        test.app.start();
        test.app.showPanel();
        PanelView& panel = test.app.panel();
        auto* banner = panel.findChild<UpdateBanner*>();
        banner->offer()->notesButton()->click();
        // Made while shown, they show on the next turn; the panel takes their height one layout a turn.
        for (int turn = 0; turn < 10; ++turn) QCoreApplication::processEvents();
        // It opens with the keyboard at its first control, and shows it there.
        QPushButton* first = static_cast<ProblemCard*>(panel.cards()[0])->button();
        EXPECT_EQ(panel.focusWidget(), first);
        EXPECT_GE(focusMarkShare(*first, *panel.quitButton()), 1.0);

        EXPECT_EQ(tabWalk(panel, panel.quitButton()),
                  (Strings{"Details", "Details", "Dismiss", "Dismiss", "Update", "What’s New", "Faster sync",
                           "See the release page.", "the release page", "Open", "Settings…"}));
        // Which problem, which notice.
        EXPECT_NE(accessibleDescription(static_cast<ProblemCard*>(panel.cards()[0])->button()),
                  accessibleDescription(static_cast<ProblemCard*>(panel.cards()[1])->button()));
        const auto dismiss = banner->dismissButtons();
        ASSERT_EQ(dismiss.size(), 2u);
        EXPECT_EQ(accessibleDescription(dismiss[0]), "Updated to Ostrel Bridge 2.0 (from 1.9).");
        EXPECT_NE(accessibleDescription(dismiss[0]), accessibleDescription(dismiss[1]));

        // Flat buttons, the dismiss cross and an ordinary button alike.
        for (QWidget* control : std::initializer_list<QWidget*>{panel.settingsButton(), panel.quitButton(), dismiss[1],
                                                                banner->offer()->mainButton()}) {
            EXPECT_GE(focusMarkShare(*control, *static_cast<ProblemCard*>(panel.cards()[0])->button()), 1.0)
                << accessibleName(control);
        }
        panel.hide();
    }
}

TEST(PanelView, RefreshesCallNothingAndEachShowRePlansOnce) {
    Panel panel;
    panel.model.problemsValue = {problem(Action::install), problem(std::nullopt, Severity::blocking)};
    panel.model.checklistValue = {{"names", "Project sync", "waiting for Ostrel Pad", std::nullopt, false,
                                   CheckItem::Button{"Open", Action::openSoundSwitch}}};
    for (int tick = 0; tick < 3; ++tick) panel.publish();
    panel.model.state.restartingSoundSwitch = true;
    panel.model.problemsValue.pop_back();
    panel.publish();
    EXPECT_TRUE(panel.model.calls.empty());
    EXPECT_TRUE(panel.navigation.empty());

    panel.view.show();
    EXPECT_EQ(panel.model.calls, Strings{"refreshPlan"});
    panel.publish();
    panel.view.hide();
    panel.view.show();
    EXPECT_EQ(panel.model.calls, (Strings{"refreshPlan", "refreshPlan"}));
}

TEST(PanelView, HeaderAndCardsFollowTheModelAndAProblemWithoutActionHasNoButton) {
    Panel panel;
    panel.show();
    EXPECT_TRUE(panel.view.cards().empty());
    EXPECT_EQ(panel.view.statusHeader()->sentence(), QString("Waiting for Ostrel Pad"));
    panel.model.statusValue = AppModelInterface::Status::soundSwitchClosed();
    panel.publish();
    EXPECT_EQ(panel.view.statusHeader()->sentence(), QString("SoundSwitch isn’t open"));

    panel.model.problemsValue = {problem(std::nullopt), problem(Action::restartSoundSwitch)};
    panel.model.state.restartingSoundSwitch = true;
    panel.publish();
    ASSERT_EQ(panel.view.cards().size(), 2u);
    EXPECT_EQ(panel.cardButton(0), nullptr);
    EXPECT_EQ(panel.cardButton(1)->text(), QString("Restarting SoundSwitch…"));
    EXPECT_FALSE(panel.cardButton(1)->isEnabled());
    panel.cardButton(1)->click();
    EXPECT_TRUE(panel.model.calls.empty());

    panel.model.state.restartingSoundSwitch = false;
    panel.publish();
    EXPECT_EQ(panel.cardButton(1)->text(), QString("Restart SoundSwitch"));
    EXPECT_TRUE(panel.cardButton(1)->isEnabled());

    panel.model.problemsValue.clear();
    panel.publish();
    EXPECT_TRUE(panel.view.cards().empty());
}

TEST(PanelView, ChecklistButtonPerformsItsActionAndSettingsKeepsTheLastTab) {
    Panel panel;
    panel.show();
    panel.model.checklistValue = {
        {"soundswitch", "SoundSwitch", "not open", std::nullopt, false,
         CheckItem::Button{"Open", Action::openSoundSwitch}},
    };
    panel.publish();
    QPushButton* open = nullptr;
    for (auto* button : panel.view.checklist()->findChildren<QPushButton*>())
        if (button->text() == "Open") open = button;
    ASSERT_NE(open, nullptr);
    open->click();
    EXPECT_EQ(panel.model.calls, Strings{"perform:Open SoundSwitch"});

    panel.model.calls.clear();
    panel.view.settingsButton()->click();
    EXPECT_TRUE(panel.model.calls.empty());
    panel.view.quitButton()->click();
    EXPECT_EQ(panel.navigation, (Strings{"settings", "quit"}));
}

TEST(PanelView, OutsideTextIsNeverReadAsMarkupAndLongDetailsKeepToOneLine) {
    Panel panel;
    panel.model.problemsValue = {problem(std::nullopt)};
    panel.model.problemsValue[0].message = "SoundSwitch ignores <b>iPad</b>.";
    const std::string longName(300, 'x');
    panel.model.checklistValue = {{"soundswitch", "SoundSwitch", "project", longName, true, std::nullopt}};
    panel.publish();
    panel.view.show();

    bool found = false;
    for (const QLabel* label : panel.view.findChildren<QLabel*>()) {
        if (!label->pixmap().isNull()) continue;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        found = found || label->text() == "SoundSwitch ignores <b>iPad</b>.";
    }
    EXPECT_TRUE(found);

    const auto details = panel.view.checklist()->findChildren<DetailText*>();
    ASSERT_EQ(details.size(), 1u);
    EXPECT_TRUE(details[0]->shownText().startsWith("project x"));
    EXPECT_TRUE(details[0]->shownText().endsWith("…"));
    EXPECT_EQ(details[0]->height(), details[0]->fontMetrics().height());
    EXPECT_LE(panel.view.width(), 360);
}

// The panel is as high as what it shows after every change, not only when a
// part appears or goes: as a popup and as a window, no label is squeezed
// below the height its text needs at its width.
TEST(OstrelBridgeApp, ThePanelFollowsTheHeightOfWhatItShows) {
    const std::string longSentence =
        "The update server answered 404, and this sentence is long enough to need two lines or more.";
    for (const bool tray : {true, false}) {
        FakeUpdater updater;
        TestApp test(true, &updater);
        FakeAppModel& model = *test.model;
        test.app.setTrayProbe([tray] { return tray; });
        test.app.start();
        test.app.showPanel();
        PanelView& panel = test.app.panel();
        ASSERT_EQ(panel.windowFlags().testFlag(Qt::Popup), tray);
        // As it opens above a tray at the bottom of the screen: growing, it stays on the screen.
        const QRect screen = panel.screen()->availableGeometry();
        if (tray) panel.move(0, screen.bottom() + 1 - panel.height());

        const struct {
            const char* change;
            std::function<void()> apply;
        } changes[] = {
            {"a card comes", [&] { model.problemsValue = {problem(Action::details)}; }},
            {"checklist rows come",
             [&] {
                 model.checklistValue = {{"soundswitch", "SoundSwitch", "open", std::nullopt, true, std::nullopt},
                                         {"ipad", "iPad", "not connected", std::nullopt, false, std::nullopt}};
             }},
            {"a notice comes", [&] { updater.updatedFromValue = "1.9"; }},
            {"an offer comes",
             [&] {
                 updater.availableValue = offeredRelease();
                 updater.phaseValue = UpdaterInterface::Phase::downloading(0.5);
             }},
            {"the update fails", [&] { updater.phaseValue = UpdaterInterface::Phase::failed(longSentence); }},
            {"the card's sentence grows", [&] { model.problemsValue[0].message = longSentence + " " + longSentence; }},
            {"the notice goes", [&] { updater.updatedFromValue.reset(); }},
        };
        for (const auto& c : changes) {
            c.apply();
            emit model.changed();
            updater.publish();
            // A change climbs to the window one layout per turn of the event loop.
            for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
            const std::string where = std::string(tray ? "popup, " : "window, ") + c.change;
            EXPECT_EQ(panel.height(), panel.heightForWidth(panel.width())) << where;
            if (tray) {
                EXPECT_TRUE(screen.contains(panel.geometry())) << where;
            }
            for (const QLabel* label : panel.findChildren<QLabel*>()) {
                if (!label->isVisible()) continue;
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << where << ": " << label->text().toStdString();
            }
        }
        panel.hide();
    }
}

// ---- The application ---------------------------------------------------------

// Runs the event loop until `step` has run and the loop ends; returns the
// loop's exit code. The guard ends a loop that nothing else ends.
int runLoop(std::function<void()> step) {
    QTimer::singleShot(0, std::move(step));
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(10'000);
    return QApplication::exec();
}

TEST(OstrelBridgeApp, SetupWindowOpensAtLaunchUntilSetupIsDone) {
    for (const bool done : {false, true}) {
        TestApp app(done);
        app.app.setTrayProbe([] { return false; });
        app.app.start();
        QWidget& setup = app.app.setupWindow();
        EXPECT_EQ(setup.windowTitle(), QString("Set up Ostrel Bridge"));
        EXPECT_EQ(setup.objectName(), QString("setup"));
        EXPECT_EQ(setup.isVisible(), !done);
        EXPECT_FALSE(app.app.settingsWindow().isVisible());
        // Without a tray the panel stands as a window of its own.
        EXPECT_TRUE(app.app.panel().isVisible());
    }
}

// Closes the windows named and lets the application react; 7 when nothing
// quit meanwhile.
int closeWindows(std::vector<QWidget*> windows) {
    return runLoop([windows] {
        for (QWidget* window : windows) window->close();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCoreApplication::exit(7);
    });
}

TEST(OstrelBridgeApp, WithATrayClosingEveryWindowDoesNotQuitButQuitDoes) {
    TestApp app(false);
    app.app.setTrayProbe([] { return true; });
    app.app.start();
    app.app.showSettings();
    app.app.showPanel();
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_EQ(closeWindows({windows.begin(), windows.end()}), 7);

    app.app.showPanel();
    const int quit = runLoop([&app] { app.app.panel().quitButton()->click(); });
    EXPECT_EQ(quit, 0);
}

// Without a tray the panel window is all there is to bring the application
// back, so closing it quits; the other windows do not. A tray that appears
// later takes over: the panel then only hides, and opens as its popup.
TEST(OstrelBridgeApp, WithoutATrayClosingThePanelQuitsUntilATrayAppears) {
    TestApp app(false);
    bool tray = false;
    app.app.setTrayProbe([&tray] { return tray; });
    app.app.start();
    app.app.showSettings();
    ASSERT_TRUE(app.app.panel().isVisible());
    EXPECT_FALSE(app.app.panel().windowFlags().testFlag(Qt::Popup));

    EXPECT_EQ(closeWindows({&app.app.settingsWindow(), &app.app.setupWindow()}), 7);
    EXPECT_EQ(runLoop([&app] { app.app.panel().close(); }), 0);

    app.app.showPanel();
    const int followed = runLoop([&] {
        tray = true;
        QTimer::singleShot(1500, [&] {
            app.app.panel().close();
            QCoreApplication::processEvents();
            QCoreApplication::exit(7);
        });
    });
    EXPECT_EQ(followed, 7);
    EXPECT_TRUE(app.app.panelIsPopup());
    app.app.showPanel();
    EXPECT_TRUE(app.app.panel().windowFlags().testFlag(Qt::Popup));
    EXPECT_TRUE(app.app.panel().isVisible());
}

// A second start asks the running copy to come forward: the setup window
// while setup is not done, else the panel.
TEST(OstrelBridgeApp, PresentShowsSetupUntilDoneThenThePanel) {
    for (const bool done : {false, true}) {
        TestApp app(done);
        app.app.setTrayProbe([] { return true; });
        app.app.start();
        app.app.setupWindow().hide();
        app.app.present();
        EXPECT_EQ(app.app.setupWindow().isVisible(), !done);
        EXPECT_EQ(app.app.panel().isVisible(), done);
    }
}

// A minimised window is brought back by whatever asks for it: a second start
// (the panel, without a tray) or the menu's "Settings…".
TEST(OstrelBridgeApp, AMinimisedWindowIsRestoredWhenAskedFor) {
    TestApp app;
    app.app.setTrayProbe([] { return false; });
    app.app.start();
    QWidget& panel = app.app.panel();
    ASSERT_TRUE(panel.isVisible());
    panel.setWindowState(Qt::WindowMinimized);
    app.app.present();
    EXPECT_FALSE(panel.isMinimized());

    app.app.showSettings();
    app.app.settingsWindow().setWindowState(Qt::WindowMinimized);
    app.app.showSettings();
    EXPECT_FALSE(app.app.settingsWindow().isMinimized());
}

TEST(OstrelBridgeApp, TrayIconChangesOnlyWhenAttentionChanges) {
    TestApp app;
    FakeAppModel& model = *app.model;
    TrayIcon& tray = app.app.tray();
    const qint64 glyph = tray.icon().cacheKey();

    // Advice alone leaves the glyph.
    model.problemsValue = {problem(Action::turnOnLocalNetwork)};
    emit model.changed();
    EXPECT_EQ(tray.icon().cacheKey(), glyph);

    model.problemsValue.push_back(problem(Action::restartSoundSwitch, Severity::blocking));
    emit model.changed();
    const qint64 warning = tray.icon().cacheKey();
    EXPECT_NE(warning, glyph);
    // What the desktop reads out for the icon says what the triangle says.
    EXPECT_EQ(tray.toolTip().toStdString(), "Ostrel Bridge · Needs attention");
    emit model.changed();
    EXPECT_EQ(tray.icon().cacheKey(), warning);

    model.problemsValue.pop_back();
    emit model.changed();
    EXPECT_EQ(tray.icon().cacheKey(), glyph);
    EXPECT_EQ(tray.toolTip().toStdString(), "Ostrel Bridge");
    EXPECT_TRUE(model.calls.empty());
}

// Model changes cost hidden windows nothing; each window shows the current
// state as it shows.
TEST(OstrelBridgeApp, HiddenWindowsApplyNothingAndShowTheCurrentState) {
    TestApp app;
    app.app.setTrayProbe([] { return true; });
    app.app.start();
    FakeAppModel& model = *app.model;
    model.computedReads = 0;
    model.statusValue = AppModelInterface::Status::soundSwitchClosed();
    model.problemsValue = {problem(Action::details)};
    model.rowsValue = {RouteRow{.kind = RouteRow::Kind::usb, .device = "iPad"}};
    for (int i = 0; i < 5; ++i) emit model.changed();
    EXPECT_EQ(model.computedReads, 0);

    app.app.showPanel();
    EXPECT_EQ(app.app.panel().statusHeader()->sentence(), QString("SoundSwitch isn’t open"));
    ASSERT_EQ(app.app.panel().cards().size(), 1u);
    EXPECT_FALSE(app.app.panel().cards()[0]->isHidden());

    app.app.showSettings();
    EXPECT_FALSE(app.app.panel().isVisible());
    EXPECT_EQ(app.app.settingsWindow().findChild<MappingsTab*>()->routeRows().size(), 1u);

    app.app.settingsWindow().hide();
    model.computedReads = 0;
    model.rowsValue.clear();
    emit model.changed();
    EXPECT_EQ(model.computedReads, 0);
    app.app.showSettings();
    EXPECT_TRUE(app.app.settingsWindow().findChild<MappingsTab*>()->routeRows().empty());
}

TEST(OstrelBridgeApp, DetailsOpensTheSettingsWindowOnDiagnostics) {
    TestApp app;
    app.app.showPanel();
    app.model->problemsValue = {problem(Action::details)};
    emit app.model->changed();
    static_cast<ProblemCard*>(app.app.panel().cards().at(0))->button()->click();
    EXPECT_EQ(app.model->settingsTab(), AppModelInterface::SettingsTab::diagnostics);
    EXPECT_TRUE(app.app.settingsWindow().isVisible());
}

// The update banner stands between the problems and the checklist; the
// Updates section in the General tab; the offer asks about the Pads the
// model's server has connected.
TEST(OstrelBridgeApp, PlacesTheUpdateViewsAndTheirOfferReadsTheModelsPads) {
    testApp<QApplication>();
    FakeUpdater updater;
    updater.updatedFromValue = "1.9";
    // The model holds its problem before the panel is made from it.
    auto* model = new FakeAppModel;
    model->state.setupDone = true;
    model->problemsValue = {problem(Action::details)};
    model->state.server.clients = {{4, "10.0.0.2", std::nullopt}};
    OstrelBridgeApp app(std::unique_ptr<AppModelInterface>(model), SetupServices::live(), &updater);

    PanelView& panel = app.panel();
    panel.show();
    panel.adjustSize();
    auto* banner = panel.findChild<UpdateBanner*>();
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->isHidden());
    EXPECT_GT(banner->y(), panel.cards().at(0)->geometry().bottom());
    EXPECT_LT(banner->geometry().bottom(), panel.checklist()->y());

    auto* section = app.settingsWindow().findChild<UpdateSection*>();
    ASSERT_NE(section, nullptr);
    app.showSettings();
    updater.availableValue = offeredRelease();
    updater.publish();
    ASSERT_NE(section->offer(), nullptr);
    section->offer()->mainButton()->click();
    QMessageBox* box = section->offer()->confirmation();
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* button : box->buttons())
        if (button->text() == "Update") button->click();
    EXPECT_EQ(updater.calls, std::vector<std::string>{"update:4"});
    panel.hide();
}

}  // namespace
