// What a screen reader is told: results and problems spoken once as they
// appear, each setup step introduced, an arriving offer heard without the
// keyboard moving, links read as links, and nothing said twice or for nothing.
#include "ui/panel/OstrelBridgeApp.h"
#include "ui/panel/PanelView.h"

#include "ui/common/FakeAppModel.h"
#include "ui/common/UiDriving.h"
#include "ui/panel/AppDesk.h"
#include "ui/settings/GeneralTab.h"
#include "ui/settings/MappingsTab.h"
#include "ui/settings/RestoreSheet.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/setup/SetupSteps.h"
#include "ui/update/FakeUpdater.h"
#include "ui/update/UpdateBanner.h"
#include "ui/update/UpdateOffer.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Step = SetupView::Step;
using Strings = std::vector<std::string>;

using Desk = AppDesk;

// What the windows say as notifications, in order, while it listens.
struct Heard : QObject {
    Strings said;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(watched);
            if (shown->role() == QAccessible::Notification)
                said.push_back(shown->text(QAccessible::Name).toStdString());
        }
        return false;
    }
};

struct Case {
    const char* name;
    // Opens the window the user works in; returns it.
    std::function<QWidget&(Desk&)> open;
    // What comes while the user waits.
    std::function<void(Desk&)> happen;
    std::string spoken;
};

// Each sentence that says what the user's action came to, and each problem
// that appears while the user waits, is presented as a notification that
// shows as it appears, once: applying the same state again says nothing.
TEST(ScreenReader, ResultsAndProblemsAreSpokenOnceAsTheyAppear) {
    const Case cases[] = {
        {"an install in Settings",
         [](Desk& d) -> QWidget& {
             d.model->state.settingsTab = AppModelInterface::SettingsTab::mappings;
             d.app.showSettings();
             return d.settings();
         },
         [](Desk& d) {
             d.model->state.message =
                 AppModelInterface::Message{"Installed for USB-C. A backup was saved first.", false};
         },
         "Installed for USB-C. A backup was saved first."},
        {"a restore, in the sheet",
         [](Desk& d) -> QWidget& {
             d.model->state.settingsTab = AppModelInterface::SettingsTab::mappings;
             d.app.showSettings();
             settle();
             d.settings().mappingsTab()->restoreButton()->click();
             return *d.settings().mappingsTab()->restoreSheet();
         },
         [](Desk& d) {
             d.model->state.message = AppModelInterface::Message{
                 "Restored the backup from Dec 18, 2026, 9:03 AM. What it replaced was backed up too.", false};
         },
         "Restored the backup from Dec 18, 2026, 9:03 AM. What it replaced was backed up too."},
        {"an install in setup",
         [](Desk& d) -> QWidget& {
             d.model->state.plan = MappingInstaller::Plan{};
             d.model->state.plan->newMappingData = std::vector<std::uint8_t>{1};
             d.app.openSetup();
             d.app.setupWindow().go(Step::install);
             settle();
             d.button(d.app.setupWindow(), "Install")->click();
             return d.app.setupWindow();
         },
         [](Desk& d) {
             d.model->state.message =
                 AppModelInterface::Message{"Installed for USB-C. A backup was saved first.", false};
             d.model->finishInstalls();
         },
         "Installed for USB-C. A backup was saved first."},
        {"a check for updates that failed",
         [](Desk& d) -> QWidget& {
             d.app.showSettings();
             return d.settings();
         },
         [](Desk& d) {
             d.updater.checkResultValue =
                 UpdaterInterface::CheckResult{"Couldn’t check for updates: Connection refused", true};
         },
         "Couldn’t check for updates: Connection refused"},
        {"a download that failed, in the panel",
         [](Desk& d) -> QWidget& {
             d.updater.availableValue = offeredRelease();
             d.publish();
             d.app.showPanel();
             return d.app.panel();
         },
         [](Desk& d) { d.updater.phaseValue = UpdaterInterface::Phase::failed("The download was cut off."); },
         "The update failed: The download was cut off."},
        {"an offer that arrives, in the panel",
         [](Desk& d) -> QWidget& {
             d.app.showPanel();
             return d.app.panel();
         },
         [](Desk& d) { d.updater.availableValue = offeredRelease(); }, "Ostrel Bridge 2.1 is available"},
        {"the local network step's \u201cisn’t on the network yet\u201d",
         [](Desk& d) -> QWidget& {
             d.model->state.serverStarted = true;
             d.app.openSetup();
             d.app.setupWindow().go(Step::localNetwork);
             return d.app.setupWindow();
         },
         [](Desk& d) { d.model->state.server.error = "The port is taken."; },
         "Ostrel Bridge isn’t on the network yet. It tries again by itself. The port is taken."},
        {"a refused change of opening at login",
         [](Desk& d) -> QWidget& {
             d.app.showSettings();
             return d.settings();
         },
         [](Desk& d) {
             d.model->loginRefusal = "Couldn't change it: No. Move Ostrel Bridge to Applications and try again.";
             d.settings().generalTab()->openAtLoginToggle()->click();
         },
         "Couldn't change it: No. Move Ostrel Bridge to Applications and try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk;
        QWidget& window = c.open(desk);
        QApplication::setActiveWindow(&window);
        settle();
        Heard heard;
        qApp->installEventFilter(&heard);
        c.happen(desk);
        desk.publish();
        // Said once, by that window alone, or for a sheet by the window it
        // belongs to: a screen reader reads a dialog again around a
        // notification inside it.
        desk.publish();
        desk.publish();
        qApp->removeEventFilter(&heard);
        EXPECT_EQ(heard.said, Strings{c.spoken});
        QWidget* voice = window.windowType() == Qt::Dialog ? window.parentWidget()->window() : &window;
        for (QWidget* each :
             std::initializer_list<QWidget*>{&desk.app.panel(), &desk.settings(), &desk.app.setupWindow(), &window}) {
            EXPECT_EQ(shownNotifications(*each), each == voice ? Strings{c.spoken} : Strings{})
                << each->windowTitle().toStdString();
        }
    }
}

}  // namespace

namespace {

// Each step's page is a group named by the step and its title: as the
// keyboard enters it, a screen reader says them once, then the control.
TEST(ScreenReader, EachSetupStepIsIntroducedByItsStepAndTitle) {
    Desk desk;
    desk.app.openSetup();
    const struct {
        Step step;
        std::string introduction;
    } steps[] = {
        {Step::welcome, "Step 1 of 7 · Welcome. Welcome to Ostrel Bridge"},
        {Step::localNetwork, "Step 3 of 7 · Local network. Let Ostrel Pad find this Mac"},
        {Step::done, "Step 7 of 7 · Done. Ostrel Bridge is ready"},
    };
    for (const auto& each : steps) {
        desk.app.setupWindow().go(each.step);
        settle();
        QWidget* page = desk.app.setupWindow().page();
        QAccessibleInterface* group = QAccessible::queryAccessibleInterface(page);
        EXPECT_EQ(group->role(), QAccessible::Grouping);
        EXPECT_EQ(group->text(QAccessible::Name).toStdString(), each.introduction);
        // The control that has the keyboard lies inside it.
        ASSERT_NE(desk.app.setupWindow().focusWidget(), nullptr);
        EXPECT_TRUE(page->isAncestorOf(desk.app.setupWindow().focusWidget())) << each.introduction;
    }
}

// An offer that arrives leaves the keyboard where it was, and its buttons say
// which release they act on. "What’s New" is one toggle, pressed while the
// notes show, which a screen reader says with the button: its turn is no
// notification, which would sound like news.
TEST(ScreenReader, AnArrivingOfferLeavesTheKeyboardWhereItWas) {
    Desk desk;
    desk.updater.updatedFromValue = "0.9";
    desk.publish();
    desk.app.showPanel();
    settle();
    QApplication::setActiveWindow(&desk.app.panel());
    auto* banner = desk.app.panel().findChild<UpdateBanner*>();
    QPushButton* dismiss = banner->dismissButtons()[0];
    dismiss->setFocus(Qt::TabFocusReason);

    desk.updater.availableValue = offeredRelease();
    desk.publish();
    ASSERT_NE(banner->offer(), nullptr);
    // The very button: not even a new one in its place, which a screen reader would read out again.
    EXPECT_EQ(QApplication::focusWidget(), dismiss);
    for (QPushButton* button : {banner->offer()->mainButton(), banner->offer()->notesButton()})
        EXPECT_EQ(accessibleDescription(button), "Ostrel Bridge 2.1") << button->text().toStdString();
    QPushButton* notes = banner->offer()->notesButton();
    notes->setFocus(Qt::TabFocusReason);
    const auto pressed = [notes] { return QAccessible::queryAccessibleInterface(notes)->state().checked; };
    EXPECT_FALSE(pressed());
    Heard heard;
    qApp->installEventFilter(&heard);
    notes->click();
    settle();
    EXPECT_EQ(notes->text().toStdString(), "Hide What’s New");
    EXPECT_TRUE(pressed());
    EXPECT_EQ(accessibleName(notes), "What’s New");
    notes->click();
    settle();
    qApp->removeEventFilter(&heard);
    EXPECT_EQ(notes->text().toStdString(), "What’s New");
    EXPECT_FALSE(pressed());
    EXPECT_EQ(heard.said, Strings{});
}

// A refusal the user meets again, trying again, is heard again: the same
// sentence, once for each attempt.
TEST(ScreenReader, ARefusalIsHeardForEachAttemptItRefuses) {
    const std::string refusal = "Couldn't change it: No. Move Ostrel Bridge to Applications and try again.";
    const struct {
        const char* name;
        std::function<QWidget&(Desk&)> open;
        std::function<void(Desk&)> attempt;
    } cases[] = {
        {"Open at login in Settings",
         [](Desk& d) -> QWidget& {
             d.app.showSettings();
             return d.settings();
         },
         [](Desk& d) { d.settings().generalTab()->openAtLoginToggle()->click(); }},
        {"Done at the end of setup",
         [](Desk& d) -> QWidget& {
             d.app.openSetup();
             d.app.setupWindow().go(Step::done);
             return d.app.setupWindow();
         },
         [](Desk& d) {
             // Ticked again: the refusal unticked it.
             auto* box = d.app.setupWindow().page()->findChild<QCheckBox*>();
             if (!box->isChecked()) box->click();
             Desk::button(d.app.setupWindow(), "Done")->click();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk;
        desk.model->loginRefusal = refusal;
        QApplication::setActiveWindow(&c.open(desk));
        settle();
        Heard heard;
        qApp->installEventFilter(&heard);
        for (int attempt = 0; attempt < 2; ++attempt) {
            c.attempt(desk);
            settle();
        }
        qApp->removeEventFilter(&heard);
        EXPECT_EQ(heard.said, (Strings{refusal, refusal}));
    }
}

// Each check the user starts with Check Now is heard starting (a slow server
// may keep it going for a minute), and, once it is over, heard ending in what
// it came to: the same sentence as the last check's too.
TEST(ScreenReader, EachCheckTheUserStartsIsHeardStartingAndEnding) {
    Desk desk;
    desk.app.showSettings();
    QApplication::setActiveWindow(&desk.settings());
    settle();
    Heard heard;
    qApp->installEventFilter(&heard);
    for (int press = 0; press < 2; ++press) {
        Desk::button(desk.settings(), "Check Now")->click();
        desk.updater.checkingValue = true;
        desk.publish();
        desk.updater.checkingValue = false;
        desk.updater.checkResultValue =
            UpdaterInterface::CheckResult{"Couldn’t check for updates: Connection refused", true};
        desk.publish();
    }
    qApp->removeEventFilter(&heard);
    EXPECT_EQ(heard.said, (Strings{"Checking for updates…", "Couldn’t check for updates: Connection refused",
                                   "Checking for updates…", "Couldn’t check for updates: Connection refused"}));
    EXPECT_EQ(desk.updater.calls, (Strings{"check:manual", "check:manual"}));
}

// The events a screen reader gets, in their order: the keyboard coming to a
// control, and a notification showing.
struct Sequence : QObject {
    std::vector<std::string> seen;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::FocusIn) seen.push_back("focus " + widget->objectName().toStdString());
        if (event->type() == QEvent::Show &&
            QAccessible::queryAccessibleInterface(widget)->role() == QAccessible::Notification)
            seen.push_back("notification");
        return false;
    }
};

// A result that comes with rows rebuilt is presented once the keyboard is on
// the rebuilt row: presented before, a screen reader reads it with the whole
// window around it, as the place the focus left.
TEST(ScreenReader, AResultIsPresentedAfterTheKeyboardLandsAgain) {
    Desk desk;
    const auto backup = [](const std::string& folder, int hoursAgo) {
        return MappingInstaller::Backup{"/backups/" + folder, "Club",
                                        std::chrono::system_clock::now() - std::chrono::hours(hoursAgo), std::nullopt};
    };
    desk.model->state.project = std::filesystem::path("/music/Club.ssproj");
    desk.model->state.backups = {backup("Club 1", 2)};
    desk.model->state.settingsTab = AppModelInterface::SettingsTab::mappings;
    desk.app.showSettings();
    desk.publish();
    desk.settings().mappingsTab()->restoreButton()->click();
    settle();
    RestoreSheet* sheet = desk.settings().mappingsTab()->restoreSheet();
    QApplication::setActiveWindow(sheet);
    sheet->restoreButtons()[0]->setFocus(Qt::TabFocusReason);
    settle();

    Sequence sequence;
    qApp->installEventFilter(&sequence);
    desk.model->state.backups.insert(desk.model->state.backups.begin(), backup("Club 2", 0));
    desk.model->state.message = AppModelInterface::Message{"Restored the backup.", false};
    desk.publish();
    qApp->removeEventFilter(&sequence);
    // The rebuilt "Restore…" of the same backup, then the result.
    EXPECT_EQ(sequence.seen, (Strings{"focus /backups/Club 1", "notification"}));
    // Made by the Settings window, which the sheet belongs to.
    EXPECT_EQ(shownNotifications(desk.settings()), Strings{"Restored the backup."});
}

// Only what says something is presented: the stacks of pages are layout, and
// the focus ring of a check box goes round its box and text alone, the only
// mark of its focus.
TEST(ScreenReader, NothingIsPresentedForNothing) {
    Desk desk;
    desk.app.showSettings();
    settle();
    desk.settings().mappingsTab()->restoreButton()->click();
    settle();
    for (QWidget* window :
         std::initializer_list<QWidget*>{&desk.settings(), desk.settings().mappingsTab()->restoreSheet()}) {
        std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
            EXPECT_NE(node->role(), QAccessible::LayeredPane) << window->windowTitle().toStdString();
            for (int i = 0; i < node->childCount(); ++i)
                if (QAccessibleInterface* child = node->child(i)) walk(child);
        };
        walk(QAccessible::queryAccessibleInterface(window));
    }
    desk.settings().mappingsTab()->restoreSheet()->close();

    desk.app.openSetup();
    desk.app.setupWindow().go(Step::done);
    settle();
    auto* box = desk.app.setupWindow().findChild<QCheckBox*>();
    ASSERT_NE(box, nullptr);
    QApplication::setActiveWindow(&desk.app.setupWindow());
    const QImage unfocused = box->grab().toImage();
    box->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_EQ(box->grab().toImage(), unfocused) << "the style adds a mark of its own";
    // The ring shows round the box and its text, and nowhere along the rest
    // of the row.
    QWidget& window = desk.app.setupWindow();
    const int text = box->fontMetrics().horizontalAdvance(box->text());
    ASSERT_GT(box->width(), text * 2) << "the box stands across its row";
    const QPoint origin = box->mapTo(&window, QPoint(0, 0));
    const QRect rest(origin.x() + text + 60, origin.y() - 6, box->width() - text - 60, box->height() + 12);
    const QRect marked(origin.x() - 6, origin.y() - 6, text + 60, box->height() + 12);
    QPushButton* done = desk.button(window, "Done");
    const auto look = [&](QWidget* focus, const QRect& where) {
        focus->setFocus(Qt::TabFocusReason);
        settle();
        return window.grab(where).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage ringed = look(box, marked);
    const QImage focused = look(box, rest);
    const QImage plain = look(done, marked);
    int changed = 0;
    for (int y = 0; y < ringed.height(); ++y)
        for (int x = 0; x < ringed.width(); ++x) changed += ringed.pixel(x, y) != plain.pixel(x, y);
    EXPECT_GE(changed, 2 * (text + box->height())) << "a ring round the box and its text";
    // Its leading side too, though the box stands at the very edge of the
    // page's scrolling part.
    int leading = 0;
    for (int y = 0; y < ringed.height(); ++y)
        for (int x = 0; x < 6; ++x) leading += ringed.pixel(x, y) != plain.pixel(x, y);
    EXPECT_GE(leading, box->height()) << "the ring's leading side";
    EXPECT_EQ(look(done, rest), focused) << "nothing along the rest of its row";
}

}  // namespace
