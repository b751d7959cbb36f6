#include "ui/common/BusyButton.h"
#include "ui/settings/DiagnosticsTab.h"
#include "ui/settings/GeneralTab.h"
#include "ui/settings/MappingsTab.h"
#include "ui/settings/RestoreSheet.h"
#include "ui/settings/SettingsWidgets.h"
#include "ui/settings/SettingsWindow.h"

#include "support/TestApplication.h"
#include "ui/common/FakeAppModel.h"
#include "ui/common/FocusRing.h"
#include "ui/common/UiDriving.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Strings = std::vector<std::string>;
using RouteRow = AppModelInterface::RouteRow;
using Tab = AppModelInterface::SettingsTab;
using namespace std::chrono;

const DateTexts::Date now = sys_days{year{2026} / 12 / 17} + 14h;

MappingInstaller::Backup backup(const std::string& folder, const std::string& project, DateTexts::Date date) {
    return {"/backups/" + folder, project, date, std::nullopt};
}

// A Settings window over a fake model with a fixed clock, whose SoundSwitch
// runs when `running` says so.
struct Window {
    QApplication& application = testApp<QApplication>();
    FakeAppModel model;
    bool running = false;
    int setupOpened = 0;
    SettingsWindow window{model,
                          {[this] { ++setupOpened; }, [this] { return running; },
                           [] {
                               return DateTexts::Context{now, "en_US", "UTC"};
                           }}};

    void publish() { emit model.changed(); }
    MappingsTab& mappings() const { return *window.mappingsTab(); }
    QSize pageSize() const { return window.findChild<QStackedWidget*>()->size(); }
};

QPushButton* actionButton(QMessageBox* box) { return static_cast<QPushButton*>(box->defaultButton()); }

// The box leaves its title bar room for the whole title beside its buttons.
void expectTitleFits(QMessageBox* box) {
    QCoreApplication::processEvents();
    QFont bold = box->font();
    bold.setBold(true);
    EXPECT_GE(box->width(), QFontMetrics(bold).horizontalAdvance(box->windowTitle()) + 150)
        << box->windowTitle().toStdString();
}

TEST(SettingsWindow, TabFollowsTheModelBothWaysAndEachTabHasItsSize) {
    Window w;
    w.model.state.settingsTab = Tab::mappings;
    w.window.show();
    EXPECT_EQ(w.window.tabBar()->currentIndex(), 1);
    EXPECT_EQ(w.pageSize(), QSize(620, 600));
    // Each showing refreshes once, in this order; a tab switch refreshes nothing.
    EXPECT_EQ(w.model.calls, (Strings{"refreshPlan", "refreshBackups", "refreshOpenAtLogin"}));

    w.model.calls.clear();
    w.window.tabBar()->setCurrentIndex(0);  // as a click does
    EXPECT_EQ(w.model.calls, Strings{"setSettingsTab:0"});
    EXPECT_EQ(w.pageSize(), QSize(620, 520));

    // Set elsewhere (the panel's Details): the tab switches, nothing is written back.
    w.model.calls.clear();
    w.model.state.settingsTab = Tab::diagnostics;
    w.publish();
    EXPECT_EQ(w.window.tabBar()->currentIndex(), 2);
    EXPECT_EQ(w.pageSize(), QSize(620, 600));
    EXPECT_TRUE(w.model.calls.empty());

    w.window.hide();
    w.window.show();
    EXPECT_EQ(w.model.calls, (Strings{"refreshPlan", "refreshBackups", "refreshOpenAtLogin"}));
}

// Without a pointer: from the tab bar, Tab reaches every control of the
// shown tab in reading order and comes back.
TEST(SettingsWindow, TabReachesEveryControlInReadingOrder) {
    const struct {
        Tab tab;
        Strings reached;
    } cases[] = {
        {Tab::general, {"Open at login", "Open Audio MIDI Setup when an iPad needs enabling", "Run setup again…"}},
        {Tab::mappings,
         {"iPad over USB-C", "Ostrel Pad on this Mac", "Install", "Restore a backup…", "Show in Finder"}},
        {Tab::diagnostics, {"Copy", "Log"}},  // Copy stands in the log's header
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.tab));
        Window w;
        w.model.state.settingsTab = c.tab;
        w.window.show();
        // Rows that come after the window was built, as the model's do.
        w.model.rowsValue = {RouteRow{.kind = RouteRow::Kind::usb, .device = "iPad"},
                             RouteRow{.kind = RouteRow::Kind::mac, .device = "IAC Bus 1"}};
        w.model.state.plan = MappingInstaller::Plan{};
        w.model.state.plan->newMappingData = std::vector<std::uint8_t>{1};
        w.publish();
        QCoreApplication::processEvents();  // rows added to a shown window show on the next turn
        EXPECT_EQ(tabWalk(w.window, w.window.findChild<QTabBar*>()), c.reached);
    }
}

// The keys of tab views switch tabs round, and the tab bar takes the
// keyboard so that the new tab's name is read.
TEST(SettingsWindow, CtrlTabAndCtrlPageKeysSwitchTabsRound) {
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int from;
        int to;
    } cases[] = {
        {Qt::Key_Tab, Qt::ControlModifier, 0, 1},
        {Qt::Key_Tab, Qt::ControlModifier, 2, 0},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 0, 2},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1, 0},
        {Qt::Key_PageDown, Qt::ControlModifier, 1, 2},
        {Qt::Key_PageUp, Qt::ControlModifier, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.modifiers).toString().toStdString() + " from " + std::to_string(c.from));
        Window w;
        w.model.state.settingsTab = static_cast<Tab>(c.from);
        w.window.show();
        QApplication::setActiveWindow(&w.window);
        // From inside the page (a check box, the log), as from the tab bar.
        QWidget* inside = c.from == 0   ? static_cast<QWidget*>(w.window.generalTab()->findChild<QCheckBox*>())
                          : c.from == 2 ? static_cast<QWidget*>(w.window.diagnosticsTab()->findChild<QPlainTextEdit*>())
                                        : w.window.tabBar();
        inside->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
        EXPECT_EQ(w.window.tabBar()->currentIndex(), c.to);
        EXPECT_EQ(static_cast<int>(w.model.state.settingsTab), c.to);
        EXPECT_EQ(QApplication::focusWidget(), w.window.tabBar());
    }
}

TEST(GeneralTab, RefusedLoginChangeSpringsBackWithTheReason) {
    Window w;
    GeneralTab& general = *w.window.generalTab();
    w.window.show();
    EXPECT_TRUE(general.loginErrorLabel()->isHidden());  // no empty line without an error

    w.model.calls.clear();
    w.model.loginRefusal = "Couldn't change it: denied. Move Ostrel Bridge to Applications and try again.";
    general.openAtLoginToggle()->click();
    EXPECT_EQ(w.model.calls, Strings{"setOpenAtLogin:1"});
    EXPECT_FALSE(general.openAtLoginToggle()->isChecked());
    EXPECT_FALSE(general.loginErrorLabel()->isHidden());
    EXPECT_EQ(general.loginErrorLabel()->text().toStdString(), *w.model.loginRefusal);
    EXPECT_EQ(general.loginErrorLabel()->textFormat(), Qt::PlainText);

    // The model's own changes move the toggles without calling back.
    w.model.calls.clear();
    w.model.state.openAtLogin = true;
    w.model.state.autoOpenAudioMIDISetup = false;
    w.model.state.loginError.reset();
    w.publish();
    EXPECT_TRUE(general.openAtLoginToggle()->isChecked());
    EXPECT_FALSE(general.autoOpenToggle()->isChecked());
    EXPECT_TRUE(general.loginErrorLabel()->isHidden());
    EXPECT_TRUE(w.model.calls.empty());

    general.autoOpenToggle()->click();
    general.runSetupButton()->click();
    EXPECT_EQ(w.model.calls, Strings{"setAutoOpenAudioMIDISetup:1"});
    EXPECT_TRUE(w.model.state.autoOpenAudioMIDISetup);
    EXPECT_EQ(w.setupOpened, 1);
}

// However the user changes a check box (pointer, Space, an assistive
// technology's toggle, which never clicks), the model hears it exactly once;
// the model's own value, applied afterwards, is shown and never sent back,
// even when it is not what the user chose.
TEST(SettingsWindow, EveryCheckBoxActsOnceHoweverTheUserChangesIt) {
    struct Box {
        const char* name;
        std::function<QCheckBox*(Window&)> find;
        std::string turnedOn;  // the model call of a change to ticked
        std::function<void(FakeAppModel&)> modelHoldsOff;
    };
    const Box boxes[] = {
        {"Open at login", [](Window& w) { return w.window.generalTab()->openAtLoginToggle(); }, "setOpenAtLogin:1",
         [](FakeAppModel& m) { m.state.openAtLogin = false; }},
        {"Audio MIDI Setup", [](Window& w) { return w.window.generalTab()->autoOpenToggle(); },
         "setAutoOpenAudioMIDISetup:1", [](FakeAppModel& m) { m.state.autoOpenAudioMIDISetup = false; }},
        {"route row", [](Window& w) { return w.mappings().routeRows().at(0)->checkbox(); }, "setRoute:iPad:1",
         [](FakeAppModel& m) { m.rowsValue[0].enabled = false; }},
    };
    for (const Box& box : boxes) {
        for (Way way : {Way::click, Way::space, Way::accessibleToggle}) {
            SCOPED_TRACE(std::string(box.name) + " by " + wayName(way));
            Window w;
            w.model.state.autoOpenAudioMIDISetup = false;
            w.model.rowsValue = {
                RouteRow{.kind = RouteRow::Kind::usb, .device = "iPad", .live = RouteRow::Live::online}};
            w.publish();
            w.window.show();
            ASSERT_FALSE(box.find(w)->isChecked());

            w.model.calls.clear();
            drive(box.find(w), way);
            QCoreApplication::processEvents();
            EXPECT_EQ(w.model.calls, Strings{box.turnedOn});

            w.model.calls.clear();
            box.modelHoldsOff(w.model);
            w.publish();
            QCoreApplication::processEvents();
            EXPECT_FALSE(box.find(w)->isChecked());
            EXPECT_TRUE(w.model.calls.empty());
        }
    }
}

// Every image whose colour or shape says something carries it in words for
// assistive technologies: a route's live dot where it needs attention, and the
// outcome line's symbol. An install symbol, or a live dot beside "Connected"
// or "Not connected", says no more than the words beside it: it is not
// presented.
TEST(MappingsTab, ImagesThatCarryStateAreNamed) {
    Window w;
    w.model.state.settingsTab = Tab::mappings;
    w.model.rowsValue = {
        RouteRow{.kind = RouteRow::Kind::usb,
                 .device = "iPad",
                 .enabled = true,
                 .install = RouteRow::Install::installed,
                 .live = RouteRow::Live::online},
        RouteRow{.kind = RouteRow::Kind::wifi,
                 .device = "Session 1",
                 .enabled = true,
                 .install = RouteRow::Install::outOfDate,
                 .live = RouteRow::Live::pluggedNotEnabled},
        RouteRow{.kind = RouteRow::Kind::mac,
                 .device = "IAC Bus 1",
                 .enabled = true,
                 .install = RouteRow::Install::missing,
                 .live = RouteRow::Live::offline},
    };
    w.model.state.message = AppModelInterface::Message{"SoundSwitch didn’t close.", true};
    w.publish();
    w.window.show();
    // "Online" and "Offline" would only repeat the live text beside the dot.
    EXPECT_EQ(shownImageNames(w.window), (Strings{"Needs attention", "Error"}));

    w.model.state.message = AppModelInterface::Message{"Installed.", false};
    w.model.rowsValue.resize(1);
    w.publish();
    QCoreApplication::processEvents();  // rows added to a shown window show on the next turn
    EXPECT_EQ(shownImageNames(w.window), (Strings{"Done"}));
}

// Assistive technologies read the tab as it shows: route rows, made after
// everything else, still come first, under their group.
TEST(MappingsTab, ReadsInTheOrderItShows) {
    Window w;
    w.model.state.settingsTab = Tab::mappings;
    w.window.show();
    w.model.rowsValue = {RouteRow{.kind = RouteRow::Kind::usb, .device = "iPad", .live = RouteRow::Live::online}};
    w.publish();
    QCoreApplication::processEvents();  // rows made while shown show on the next turn
    EXPECT_EQ(readingOrder(*w.window.mappingsTab()),
              (Strings{"Connections", "iPad over USB-C", "Install", "Backups", "Restore a backup…", "Show in Finder"}));
}

TEST(MappingsTab, OneClickOnARouteTicksItOnce) {
    Window w;
    w.window.show();
    w.model.rowsValue = {
        RouteRow{.kind = RouteRow::Kind::usb, .device = "iPad", .live = RouteRow::Live::online},
        RouteRow{.kind = RouteRow::Kind::other,
                 .device = "Pad Bus",
                 .enabled = true,
                 .install = RouteRow::Install::outOfDate},
    };
    w.publish();
    ASSERT_EQ(w.mappings().routeRows().size(), 2u);
    EXPECT_EQ(w.mappings().routeRows()[0]->chip(), "iPad");
    EXPECT_EQ(w.mappings().routeRows()[1]->chip(), "");
    EXPECT_EQ(w.mappings().routeRows()[1]->installText(), "Out of date");

    w.model.calls.clear();
    w.mappings().routeRows()[0]->checkbox()->click();
    EXPECT_EQ(w.model.calls, Strings{"setRoute:iPad:1"});

    // The model publishes the ticked row: redrawn, no second call.
    w.model.rowsValue[0].enabled = true;
    w.publish();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.mappings().routeRows()[0]->checkbox()->isChecked());
    EXPECT_EQ(w.model.calls, Strings{"setRoute:iPad:1"});

    // A write in progress locks the checkboxes and the install button, which
    // looks disabled and ignores presses but may keep the keyboard.
    w.model.state.busy = true;
    w.model.state.plan = MappingInstaller::Plan{};
    w.model.state.plan->newMappingData = std::vector<std::uint8_t>{1};
    w.model.state.progress = "Installing…";
    w.model.state.message = AppModelInterface::Message{"Installed.", false};
    w.publish();
    EXPECT_FALSE(w.mappings().routeRows()[0]->checkbox()->isEnabled());
    EXPECT_TRUE(w.mappings().installButton()->isBusy());
    w.model.calls.clear();
    w.mappings().installButton()->click();
    EXPECT_TRUE(w.model.calls.empty());
    EXPECT_TRUE(w.mappings().restoreButton()->isEnabled());
    EXPECT_EQ(w.mappings().progressLine()->text(), "Installing…");
    EXPECT_EQ(w.mappings().messageLine()->text(), "");
}

// Space on a connection's box ticks it; the row the model sends back is a
// new one, and its box has the focus, so a second Space unticks.
TEST(MappingsTab, ARebuiltRowKeepsTheFocusOnItsBox) {
    Window w;
    w.model.state.settingsTab = Tab::mappings;
    w.model.rowsValue = {RouteRow{.kind = RouteRow::Kind::usb, .device = "iPad"},
                         RouteRow{.kind = RouteRow::Kind::mac, .device = "Ostrel Pad"}};
    w.window.show();
    QApplication::setActiveWindow(&w.window);
    w.publish();
    for (const bool on : {true, false}) {
        QCheckBox* box = w.mappings().routeRows()[1]->checkbox();
        box->setFocus(Qt::TabFocusReason);
        w.model.calls.clear();
        pressKey(box, Qt::Key_Space);
        EXPECT_EQ(w.model.calls, Strings{std::string("setRoute:Ostrel Pad:") + (on ? "1" : "0")});
        w.model.rowsValue[1].enabled = on;
        w.model.rowsValue[1].install = on ? std::optional(RouteRow::Install::missing) : std::nullopt;
        w.publish();
        ASSERT_NE(w.mappings().routeRows()[1]->checkbox(), box);  // rebuilt
        EXPECT_EQ(QApplication::focusWidget(), w.mappings().routeRows()[1]->checkbox());
    }
}

// Return does nothing in the tab, so nothing there is announced as the
// default; the install button, the log and the boxes show their focus.
TEST(MappingsTab, NoDefaultButtonAndEveryFocusShows) {
    Window w;
    FocusRing ring;
    w.model.state.settingsTab = Tab::mappings;
    w.model.rowsValue = {RouteRow{.kind = RouteRow::Kind::usb, .device = "iPad", .enabled = true}};
    w.model.state.plan = MappingInstaller::Plan{};
    w.model.state.plan->newMappingData = std::vector<std::uint8_t>{1};
    w.window.show();
    w.publish();
    QCoreApplication::processEvents();
    QPushButton* install = w.mappings().installButton();
    EXPECT_FALSE(install->isDefault());
    QWidget* box = w.mappings().routeRows()[0]->checkbox();
    EXPECT_GE(focusMarkShare(*install, *box), 1.0);
    EXPECT_GE(focusMarkShare(*box, *install), 1.0);
    EXPECT_GE(focusMarkShare(*w.mappings().restoreButton(), *install), 1.0);

    w.model.state.settingsTab = Tab::diagnostics;
    w.publish();
    EXPECT_GE(focusMarkShare(*w.window.diagnosticsTab()->logView(), *w.window.tabBar()), 1.0);
}

TEST(MappingsTab, InstallAsksFirstAndPassesTheRunningStateOfThePress) {
    Window w;
    w.window.show();
    w.model.state.plan = MappingInstaller::Plan{};
    w.model.state.plan->newMappingData = std::vector<std::uint8_t>{1};
    w.publish();

    // Nothing to confirm: the install starts at once, closing not approved.
    w.model.calls.clear();
    w.mappings().installButton()->click();
    EXPECT_EQ(w.model.calls, Strings{"installNow:0"});
    EXPECT_FALSE(w.mappings().confirmation());

    w.model.calls.clear();
    w.running = true;
    w.mappings().installButton()->click();
    QMessageBox* box = w.mappings().confirmation();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());  // opened, not run in a nested loop
    EXPECT_EQ(actionButton(box)->text(), "Close SoundSwitch and Install");
    expectTitleFits(box);
    EXPECT_TRUE(w.model.calls.empty());

    // Escape dismisses it as its Cancel does: nothing happens.
    pressKey(box, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.mappings().confirmation() && w.mappings().confirmation()->isVisible());
    EXPECT_TRUE(w.model.calls.empty());

    // SoundSwitch quits meanwhile: the dialog keeps the approval it asked for.
    w.mappings().installButton()->click();
    box = w.mappings().confirmation();
    ASSERT_TRUE(box);
    w.running = false;
    actionButton(box)->click();
    EXPECT_EQ(w.model.calls, Strings{"installNow:1"});
}

TEST(RestoreSheet, ConfirmationKeepsTheBackupChosenWhenANewerOneAppears) {
    Window w;
    w.window.show();
    w.model.state.project = std::filesystem::path("/music/Club.ssproj");
    w.model.state.soundSwitchRunning = true;
    w.model.state.backups = {backup("Club 1", "Club", now - 1h), backup("Bar 1", "Bar", now - 2h)};
    w.publish();

    w.model.calls.clear();
    w.mappings().restoreButton()->click();
    RestoreSheet* sheet = w.mappings().restoreSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->isModal());
    EXPECT_EQ(w.model.calls, Strings{"refreshBackups"});
    EXPECT_EQ(sheet->projectTexts(), (QStringList{"Club", "Bar · another project"}));
    ASSERT_EQ(sheet->restoreButtons().size(), 2u);
    EXPECT_TRUE(sheet->restoreButtons()[0]->isEnabled());
    EXPECT_FALSE(sheet->restoreButtons()[1]->isEnabled());

    sheet->restoreButtons()[0]->click();
    QMessageBox* box = sheet->confirmation();
    ASSERT_TRUE(box);
    EXPECT_EQ(actionButton(box)->text(), "Close SoundSwitch and Restore");
    expectTitleFits(box);

    // A newer backup arrives and SoundSwitch quits before the user accepts.
    w.model.state.backups.insert(w.model.state.backups.begin(), backup("Club 2", "Club", now));
    w.model.state.soundSwitchRunning = false;
    w.publish();
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->projectTexts(), (QStringList{"Club", "Club", "Bar · another project"}));
    w.model.calls.clear();
    actionButton(box)->click();
    EXPECT_EQ(w.model.calls, Strings{"restoreNow:/backups/Club 1:1"});
}

// Tab reaches each backup's enabled "Restore…", then the two buttons, and
// not the list itself; each "Restore…" says which backup it restores; a
// backup made meanwhile leaves the focus on the same backup's button; and
// the button that has the focus as the sheet opens shows it at once.
TEST(RestoreSheet, KeyboardWalksTheBackupsAndKeepsItsPlace) {
    Window w;
    FocusRing ring;
    w.window.show();
    w.model.state.project = std::filesystem::path("/music/Club.ssproj");
    w.model.state.backups = {backup("Club 2", "Club", now - 1h), backup("Club 1", "Club", now - 2h),
                             backup("Bar 1", "Bar", now - 3h)};
    w.publish();
    w.mappings().restoreButton()->click();
    RestoreSheet* sheet = w.mappings().restoreSheet();
    ASSERT_TRUE(sheet);
    QApplication::setActiveWindow(sheet);
    QCoreApplication::processEvents();
    QWidget* opening = QApplication::focusWidget();
    ASSERT_NE(opening, nullptr);
    QWidget* other = opening == sheet->revealButton() ? sheet->doneButton() : sheet->revealButton();
    EXPECT_GE(focusMarkShare(*opening, *other), 1.0);

    EXPECT_EQ(tabWalk(*sheet, sheet->doneButton()), (Strings{"Restore…", "Restore…", "Show in Finder"}));
    const auto& buttons = sheet->restoreButtons();
    EXPECT_EQ(accessibleDescription(buttons[0]), "Dec 17, 2026, 1:00:00\u202FPM · Club");
    EXPECT_NE(accessibleDescription(buttons[0]), accessibleDescription(buttons[1]));
    EXPECT_EQ(accessibleDescription(buttons[2]), "Dec 17, 2026, 11:00:00\u202FAM · Bar · another project");

    buttons[1]->setFocus(Qt::TabFocusReason);
    w.model.state.backups.insert(w.model.state.backups.begin(), backup("Club 3", "Club", now));
    w.publish();
    ASSERT_EQ(sheet->restoreButtons().size(), 4u);
    EXPECT_EQ(QApplication::focusWidget(), sheet->restoreButtons()[2]);
    EXPECT_EQ(accessibleDescription(sheet->restoreButtons()[2]), "Dec 17, 2026, 12:00:00\u202FPM · Club");
}

TEST(RestoreSheet, EmptyStateAndReturnPressesDone) {
    Window w;
    w.window.show();
    w.mappings().restoreButton()->click();
    QPointer<RestoreSheet> sheet = w.mappings().restoreSheet();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->showsEmptyState());

    w.model.calls.clear();
    sheet->revealButton()->click();
    EXPECT_EQ(w.model.calls, Strings{"revealBackups"});

    // Return goes to Done even while another button has the focus.
    sheet->revealButton()->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(sheet->revealButton(), &press);
    EXPECT_FALSE(sheet && sheet->isVisible());
    EXPECT_EQ(w.model.calls, Strings{"revealBackups"});

    // Escape closes it as Done does, and it can be opened again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w.mappings().restoreButton()->click();
    sheet = w.mappings().restoreSheet();
    ASSERT_TRUE(sheet && sheet->isVisible());
    pressKey(sheet, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(sheet && sheet->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w.mappings().restoreButton()->click();
    EXPECT_TRUE(w.mappings().restoreSheet() && w.mappings().restoreSheet()->isVisible());
}

TEST(DiagnosticsTab, LogKeepsTheUsersScrollAndCopiesAsShown) {
    Window w;
    for (int i = 0; i < 100; ++i) w.model.state.log.push_back("[2:00:00 PM] line " + std::to_string(i));
    w.model.state.settingsTab = Tab::diagnostics;
    w.window.show();
    QScrollBar* bar = w.window.diagnosticsTab()->logView()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());  // opens at its end

    bar->setValue(3);
    w.publish();  // the same log
    EXPECT_EQ(bar->value(), 3);

    w.window.diagnosticsTab()->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), SettingsViewModel::logText(w.model.state.log));

    w.model.state.log.clear();
    w.publish();
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    w.window.diagnosticsTab()->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
}

// The read-only log has a caret the keyboard moves line by line, as a screen
// reader reads it: it starts at the newest line, and stays on its line while
// lines come at the end and the oldest go, keeping no undo history of them.
TEST(DiagnosticsTab, TheLogIsReadLineByLineWithTheCaret) {
    Window w;
    for (int i = 0; i < 200; ++i) w.model.state.log.push_back("[2:00:00 PM] line " + std::to_string(i));
    w.model.state.settingsTab = Tab::diagnostics;
    w.window.show();
    QApplication::setActiveWindow(&w.window);
    QPlainTextEdit* log = w.window.diagnosticsTab()->logView();
    log->setFocus(Qt::TabFocusReason);
    const auto line = [log] { return log->textCursor().block().text().toStdString(); };
    const auto caret = [log] { return QAccessible::queryAccessibleInterface(log)->textInterface()->cursorPosition(); };
    EXPECT_EQ(line(), "[2:00:00 PM] line 199");
    pressKey(log, Qt::Key_Up);
    pressKey(log, Qt::Key_Up);
    EXPECT_EQ(line(), "[2:00:00 PM] line 197");
    const int before = caret();
    pressKey(log, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(line(), "[2:00:00 PM] line 0");
    EXPECT_LT(caret(), before);
    for (int i = 0; i < 5; ++i) pressKey(log, Qt::Key_Down);
    EXPECT_EQ(line(), "[2:00:00 PM] line 5");

    // Two lines come; the two oldest go.
    w.model.state.log.erase(w.model.state.log.begin(), w.model.state.log.begin() + 2);
    w.model.state.log.push_back("[2:00:01 PM] line 200");
    w.model.state.log.push_back("[2:00:01 PM] line 201");
    w.publish();
    EXPECT_EQ(line(), "[2:00:00 PM] line 5");
    EXPECT_EQ(log->toPlainText().toStdString(), SettingsViewModel::logText(w.model.state.log));
    pressKey(log, Qt::Key_End, Qt::ControlModifier);
    w.model.state.log.push_back("[2:00:02 PM] line 202");
    w.publish();
    EXPECT_EQ(line(), "[2:00:02 PM] line 202");
    // Lines coming and going leave nothing to undo: no history grows with them.
    EXPECT_EQ(log->document()->availableUndoSteps(), 0);
    // Tab leaves it.
    pressKey(log, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), log);
}

// Long lines wrap instead of running off sideways, and with a bridge at work
// (two Pads, two sources, an iPad) the whole tab, log included, fits its page.
TEST(DiagnosticsTab, LongLinesWrapAndTheLogEndsInsideThePage) {
    Window w;
    w.model.state.serverStarted = true;
    w.model.state.server.listening = true;
    w.model.state.server.advertised = true;
    w.model.state.server.serviceName = "Ostrel Bridge on studio";
    w.model.state.server.port = 51234;
    w.model.state.server.clients = {{1, "10.0.0.2", std::nullopt}, {2, "10.0.0.3", std::nullopt}};
    w.model.state.project = std::filesystem::path("/home/dj/Music/SoundSwitch/Club Night.ssproj");
    w.model.state.midiSources = {{{"Session 1"}, std::vector<std::string>{"iPad"}, 1}, {{"Ostrel Pad"}, {}, {}}};
    w.model.state.pluggedIPads = {"iPad Pro"};
    w.model.state.log = {"[2:00:00 PM] Can’t read the project: " + std::string(300, 'x')};
    w.model.state.settingsTab = Tab::diagnostics;
    w.window.show();
    QCoreApplication::processEvents();
    DiagnosticsTab& tab = *w.window.diagnosticsTab();
    EXPECT_EQ(tab.logView()->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(tab.logView()->document()->firstBlock().layout()->lineCount(), 1);
    const int logBottom = tab.logView()->mapTo(&tab, QPoint(0, tab.logView()->height())).y();
    EXPECT_LE(logBottom, w.pageSize().height());
    auto* page = qobject_cast<QScrollArea*>(w.window.findChild<QStackedWidget*>()->currentWidget());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->verticalScrollBar()->maximum(), 0) << "the page scrolls";
}

TEST(DiagnosticsTab, RowsComeAndGoWithTheModel) {
    Window w;
    w.window.show();
    DiagnosticsTab& tab = *w.window.diagnosticsTab();
    EXPECT_EQ(tab.bridgeSection()->value("Network"), "Off until the setup’s local network step");
    EXPECT_EQ(tab.midiSection()->rows().front().value, "No MIDI sources online.");
    EXPECT_EQ(tab.soundSwitchSection()->value("Mappings"), "");

    w.model.state.serverStarted = true;
    w.model.state.server.listening = true;
    w.model.state.planError = "No SoundSwitch project found. Open SoundSwitch once so it records its project.";
    w.model.state.midiSources = {{{"Session 1"}, std::vector<std::string>{}, 1}};
    w.model.state.pluggedIPads = {"iPad Pro"};
    w.model.state.usbIPadsNotEnabled = {"iPad Pro"};
    w.publish();
    EXPECT_EQ(tab.bridgeSection()->value("Network"), "Not advertised yet");
    EXPECT_EQ(tab.soundSwitchSection()->value("Mappings").toStdString(), *w.model.state.planError);
    EXPECT_EQ(tab.midiSection()->value("Session 1"), "Wi-Fi session · nobody connected · may join: Directory entries");
    EXPECT_EQ(tab.midiSection()->value("iPads on USB-C"), "iPad Pro (not enabled)");
    EXPECT_EQ(tab.midiSection()->rows().size(), 2u);
}

}  // namespace
