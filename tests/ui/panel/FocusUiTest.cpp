// Where the keyboard lands after each change a user makes with it: the
// control that stood where the pressed one stood, the one that started the
// work while the work runs, the way forward when a page changes, the control
// that opened a dialog when it closes, and the panel's first control.
#include "ui/panel/OstrelBridgeApp.h"
#include "ui/panel/PanelView.h"

#include "ui/common/BusyButton.h"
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
#include "ui/update/UpdateSection.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Step = SetupView::Step;
using Strings = std::vector<std::string>;

MappingInstaller::Plan planToWrite() {
    MappingInstaller::Plan plan;
    plan.newMappingData = std::vector<std::uint8_t>{1};
    return plan;
}

// A backup made at 12:43 and `seconds` on one day.
MappingInstaller::Backup backup(const std::string& folder, const std::string& project, int seconds) {
    using namespace std::chrono;
    return {"/backups/" + folder, project, sys_days{year{2026} / 12 / 18} + 12h + 43min + std::chrono::seconds(seconds),
            std::nullopt};
}

// The application, and the keyboard on it.
struct Desk : AppDesk {
    using AppDesk::AppDesk;
    // Space or Return on whatever has the keyboard.
    void press(int key = Qt::Key_Space) {
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr) {
            ADD_FAILURE() << "nothing has the keyboard";
            return;
        }
        pressKey(focus, key);
        settle();
    }
    QWidget* focus() const { return QApplication::focusWidget(); }
};

void focusOn(QWidget* control) {
    ASSERT_NE(control, nullptr);
    QApplication::setActiveWindow(control->window());
    control->setFocus(Qt::TabFocusReason);
    settle();
}

struct Case {
    const char* name;
    bool tray = false;
    // Brings the window up and gives the keyboard to the control the user starts from.
    std::function<void(Desk&)> start;
    // What the user does with the keyboard, and what the application does meanwhile.
    std::function<void(Desk&)> act;
    // Where the keyboard must be then, and what else must hold.
    std::function<void(Desk&)> expect;
};

TEST(Focus, LandsWhereTheUserExpectsAfterEachChange) {
    const Case cases[] = {
        {"dismissing the first of two notices: the other notice's Dismiss", false,
         [](Desk& d) {
             d.updater.updatedFromValue = "0.9";
             d.updater.failedUpdateValue = "1.5";
             d.publish();
             focusOn(d.app.panel().findChild<UpdateBanner*>()->dismissButtons()[0]);
         },
         [](Desk& d) { d.press(); },
         [](Desk& d) {
             const auto dismiss = d.app.panel().findChild<UpdateBanner*>()->dismissButtons();
             ASSERT_EQ(dismiss.size(), 1u);
             EXPECT_EQ(d.focus(), dismiss[0]);
         }},
        {"Check Now: keeps the keyboard while it checks, where a second Space checks nothing", false,
         [](Desk& d) {
             d.app.showSettings();
             settle();
             focusOn(d.settings().generalTab()->findChild<UpdateSection*>()->checkButton());
         },
         [](Desk& d) {
             d.press();
             d.updater.checkingValue = true;
             d.publish();
             d.press();
             EXPECT_EQ(d.focus(), d.button(d.settings(), "Checking…"));
             d.updater.checkingValue = false;
             d.publish();
         },
         [](Desk& d) {
             EXPECT_EQ(d.focus(), d.button(d.settings(), "Check Now"));
             EXPECT_EQ(d.updater.calls, Strings{"check:manual"});
         }},
        {"Install in Settings: keeps the keyboard while it installs", false,
         [](Desk& d) {
             d.model->state.plan = planToWrite();
             d.model->state.settingsTab = AppModelInterface::SettingsTab::mappings;
             d.app.showSettings();
             d.publish();
             focusOn(d.settings().mappingsTab()->installButton());
         },
         [](Desk& d) {
             d.press();
             d.model->state.busy = true;
             d.model->state.progress = "Installing…";
             d.publish();
             d.press();
             EXPECT_EQ(d.focus(), d.settings().mappingsTab()->installButton());
             d.model->state.busy = false;
             d.model->state.progress.reset();
             d.model->state.message = AppModelInterface::Message{"SoundSwitch didn’t close.", true};
             d.publish();
         },
         [](Desk& d) {
             EXPECT_EQ(d.focus(), d.settings().mappingsTab()->installButton());
             EXPECT_EQ(d.model->calls.back(), "installNow:0");
         }},
        {"setup's Install: keeps the keyboard while it installs, then Continue takes it", false,
         [](Desk& d) {
             d.model->state.plan = planToWrite();
             d.app.openSetup();
             d.app.setupWindow().go(Step::install);
             d.publish();
             focusOn(d.button(d.app.setupWindow(), "Install"));
         },
         [](Desk& d) {
             d.press();
             d.model->state.busy = true;
             d.publish();
             EXPECT_EQ(d.focus(), d.button(d.app.setupWindow(), "Install"));
             d.press();
             d.model->state.busy = false;
             d.model->state.plan->newMappingData.reset();
             d.model->state.message = AppModelInterface::Message{"Installed. A backup was saved first.", false};
             d.model->finishInstalls();
             d.publish();
         },
         [](Desk& d) { EXPECT_EQ(d.focus(), d.button(d.app.setupWindow(), "Continue")); }},
        {"the local network step turning to \u201cisn’t on the network yet\u201d: Continue anyway, the default", false,
         [](Desk& d) {
             d.model->state.serverStarted = true;
             d.app.openSetup();
             d.app.setupWindow().go(Step::localNetwork);
             d.publish();
             focusOn(d.button(d.app.setupWindow(), "Back"));
         },
         [](Desk& d) {
             d.model->state.server.error = "The port is taken.";
             d.publish();
         },
         [](Desk& d) {
             QPushButton* anyway = d.button(d.app.setupWindow(), "Continue anyway");
             ASSERT_NE(anyway, nullptr);
             EXPECT_EQ(d.focus(), anyway);
             EXPECT_TRUE(anyway->isDefault());
         }},
        // Two backups of the same minute read the same on screen; the
        // keyboard comes back to the one restored, not the other.
        {"a restore confirmed with Return: that backup's Restore…", false,
         [](Desk& d) {
             d.model->state.project = std::filesystem::path("/music/Club.ssproj");
             d.model->state.backups = {backup("Club 2", "Club", 48), backup("Club 1", "Club", 19)};
             d.model->state.settingsTab = AppModelInterface::SettingsTab::mappings;
             d.app.showSettings();
             d.publish();
             d.settings().mappingsTab()->restoreButton()->click();
             settle();
             focusOn(d.settings().mappingsTab()->restoreSheet()->restoreButtons()[1]);
         },
         [](Desk& d) {
             d.press();
             ASSERT_NE(d.settings().mappingsTab()->restoreSheet()->confirmation(), nullptr);
             // The rows are rebuilt busy while the confirmation is still
             // open, and the window manager gives the sheet back its
             // activation before the new rows have shown.
             d.model->onRestore = [&d] {
                 d.model->state.busy = true;
                 d.model->state.progress = "Restoring…";
                 emit d.model->changed();
             };
             pressKey(d.focus(), Qt::Key_Return);
             QApplication::setActiveWindow(d.settings().mappingsTab()->restoreSheet());
             settle();
             d.model->state.busy = false;
             d.model->state.progress.reset();
             d.model->state.backups.insert(d.model->state.backups.begin(), backup("Club 3", "Club", 59));
             d.publish();
         },
         [](Desk& d) {
             EXPECT_EQ(d.model->calls.back(), "restoreNow:/backups/Club 1:0");
             RestoreSheet* sheet = d.settings().mappingsTab()->restoreSheet();
             ASSERT_EQ(sheet->restoreButtons().size(), 3u);
             EXPECT_EQ(d.focus(), sheet->restoreButtons()[2]);
         }},
        {"Done at the end of setup, without a tray: the panel window at its first control", false,
         [](Desk& d) {
             d.model->checklistValue = {
                 {"soundswitch", "SoundSwitch", "not open", std::nullopt, false,
                  AppModelInterface::CheckItem::Button{"Open", AppModelInterface::Problem::Action::openSoundSwitch}}};
             d.publish();
             // Where the keyboard was in the panel when setup opened over it.
             focusOn(d.app.panel().settingsButton());
             d.app.openSetup();
             d.app.setupWindow().go(Step::done);
             focusOn(d.button(d.app.setupWindow(), "Done"));
         },
         [](Desk& d) { d.press(); },
         [](Desk& d) {
             EXPECT_FALSE(d.app.setupWindow().isVisible());
             EXPECT_TRUE(d.app.panel().isActiveWindow());
             EXPECT_EQ(d.focus(), d.button(d.app.panel(), "Open"))
                 << (d.focus() ? accessibleName(d.focus()) : std::string("nothing"));
         }},
        {"the popup panel, opened again: its first control", true,
         [](Desk& d) {
             d.model->checklistValue = {
                 {"soundswitch", "SoundSwitch", "not open", std::nullopt, false,
                  AppModelInterface::CheckItem::Button{"Open", AppModelInterface::Problem::Action::openSoundSwitch}}};
             d.app.showPanel();
             d.publish();
             focusOn(d.app.panel().settingsButton());
         },
         [](Desk& d) {
             d.app.panel().hide();
             settle();
             d.app.showPanel();
             settle();
         },
         [](Desk& d) {
             EXPECT_EQ(d.focus(), d.button(d.app.panel(), "Open"))
                 << (d.focus() ? accessibleName(d.focus()) : std::string("nothing"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Desk desk(c.tray);
        c.start(desk);
        c.act(desk);
        c.expect(desk);
    }
}

}  // namespace
