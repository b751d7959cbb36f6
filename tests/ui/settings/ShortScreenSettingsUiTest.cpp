// The Settings window, the restore sheet and the confirmations on a screen
// too short for them: a program of its own, since its screen (1280 × 720
// pixels at 1.5×, 853 × 480 points, as a laptop set to larger text) is set
// when the application object is made.
#include "ui/settings/GeneralTab.h"
#include "ui/settings/MappingsTab.h"
#include "ui/common/BusyButton.h"
#include "ui/settings/RestoreSheet.h"
#include "ui/settings/SettingsWindow.h"

#include "ui/common/FakeAppModel.h"
#include "ui/common/FocusRing.h"
#include "ui/common/ScreenFile.h"
#include "ui/common/UiDriving.h"

#include <QFocusFrame>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using Tab = AppModelInterface::SettingsTab;
using namespace std::chrono;

const DateTexts::Date now = sys_days{year{2026} / 12 / 17} + 14h;

QApplication& shortScreen() { return appOnScreen(1280, 720, 1.5); }

QRect area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

void settle() {
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A Settings window over a fake model with a fixed clock.
struct Window {
    QApplication& application = shortScreen();
    FakeAppModel model;
    SettingsWindow window{model, {[] {}, [] { return true; }, [] { return DateTexts::Context{now, "en_US", "UTC"}; }}};

    QScrollArea* page() const {
        return qobject_cast<QScrollArea*>(window.findChild<QStackedWidget*>()->currentWidget());
    }
};

QRect inWindow(const QWidget& widget) { return {widget.mapTo(widget.window(), QPoint(0, 0)), widget.size()}; }

void expectInView(QWidget& widget, const std::string& where) {
    EXPECT_TRUE(widget.isVisible()) << where << ": " << accessibleName(&widget);
    EXPECT_TRUE(widget.window()->rect().contains(inWindow(widget))) << where << ": " << accessibleName(&widget);
}

// `control` is wholly in the part of `area` that shows, with the focus ring
// around it.
void expectShownWithItsRing(QScrollArea& area, QWidget& control, const std::string& where) {
    const QRect shown(control.mapTo(area.viewport(), QPoint(0, 0)), control.size());
    EXPECT_TRUE(area.viewport()->rect().contains(shown)) << where << ": " << accessibleName(&control);
    auto* frame = control.window()->findChild<QFocusFrame*>();
    ASSERT_NE(frame, nullptr) << where;
    EXPECT_EQ(frame->widget(), &control) << where;
    EXPECT_TRUE(frame->isVisible()) << where;
}

std::vector<MappingInstaller::Backup> backups(int count) {
    std::vector<MappingInstaller::Backup> list;
    for (int i = 0; i < count; ++i)
        list.push_back({"/backups/Club " + std::to_string(i), "Club", now - hours(i), std::nullopt});
    return list;
}

// Each tab: the window takes the screen's available area within its frame
// and no more, its tab bar stays in it, and the tab's page scrolls: down to
// its last control. Shift+Tab from the tab bar reaches that control, the
// page scrolls to it and its focus ring shows.
TEST(SettingsOnAShortScreen, EveryTabFitsItsScreenWithItsTabBarAndItsPageScrolls) {
    const struct {
        Tab tab;
        const char* name;
        const char* last;
    } tabs[] = {
        {Tab::general, "General", "Install and Relaunch"},
        {Tab::mappings, "Mappings", "Show in Finder"},
        {Tab::diagnostics, "Diagnostics", "Log"},
    };
    for (const auto& each : tabs) {
        Window w;
        FocusRing ring;
        ASSERT_EQ(area().size(), QSize(853, 480));
        w.model.state.settingsTab = each.tab;
        // An update on offer with long notes stands in the General tab.
        auto* offer = new QWidget;
        auto* offerColumn = new QVBoxLayout(offer);
        offerColumn->addWidget(new QLabel(QStringLiteral("A note on what is new.\n").repeated(12)));
        offerColumn->addWidget(new QPushButton(QStringLiteral("Install and Relaunch")));
        w.window.generalTab()->updateSectionSlot()->addWidget(offer);
        // Connections enough to fill the Mappings tab.
        for (int i = 0; i < 6; ++i) {
            AppModelInterface::RouteRow row;
            row.kind = AppModelInterface::RouteRow::Kind::other;
            row.device = "Controller " + std::to_string(i + 1);
            w.model.rowsValue.push_back(row);
        }
        Q_EMIT w.model.changed();
        w.window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
        settle();
        EXPECT_TRUE(area().contains(w.window.frameGeometry())) << each.name;
        EXPECT_EQ(w.window.frameGeometry().height(), area().height()) << each.name;
        EXPECT_EQ(w.window.width(), 620) << each.name;
        expectInView(*w.window.tabBar(), each.name);
        QScrollArea* page = w.page();
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->verticalScrollBar()->isVisible()) << each.name;
        EXPECT_EQ(page->verticalScrollBar()->value(), 0) << each.name;

        QApplication::setActiveWindow(&w.window);
        w.window.tabBar()->setFocus(Qt::TabFocusReason);
        pressKey(w.window.tabBar(), Qt::Key_Backtab, Qt::ShiftModifier);
        settle();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << each.name;
        EXPECT_EQ(accessibleName(focus), each.last) << each.name;
        expectShownWithItsRing(*page, *focus, each.name);
    }
}

// Many backups: the sheet keeps within the screen with its heading and its
// buttons, the list scrolls, and Shift+Tab from the sheet's first button
// reaches the last backup's "Restore…", which the list scrolls to. Its
// confirmation, and the install's, lie on the screen too.
TEST(RestoreSheetOnAShortScreen, ManyBackupsScrollInTheListAndTheButtonsAndConfirmationsStayOnTheScreen) {
    Window w;
    FocusRing ring;
    w.model.state.settingsTab = Tab::mappings;
    w.model.state.project = std::filesystem::path("/music/Club.ssproj");
    w.model.state.backups = backups(30);
    w.model.state.soundSwitchRunning = true;
    w.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.window));
    settle();

    w.window.mappingsTab()->restoreButton()->click();
    RestoreSheet* sheet = w.window.mappingsTab()->restoreSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    settle();
    EXPECT_TRUE(area().contains(sheet->frameGeometry()));
    EXPECT_EQ(sheet->width(), 520);
    expectInView(*sheet->doneButton(), "sheet");
    expectInView(*sheet->revealButton(), "sheet");
    auto* list = sheet->findChild<QScrollArea*>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());

    QApplication::setActiveWindow(sheet);
    sheet->revealButton()->setFocus(Qt::TabFocusReason);
    pressKey(sheet->revealButton(), Qt::Key_Backtab, Qt::ShiftModifier);
    settle();
    ASSERT_EQ(QApplication::focusWidget(), sheet->restoreButtons().back());
    expectShownWithItsRing(*list, *sheet->restoreButtons().back(), "sheet");

    sheet->restoreButtons().back()->click();
    settle();
    ASSERT_NE(sheet->confirmation(), nullptr);
    EXPECT_TRUE(area().contains(sheet->confirmation()->frameGeometry()));
    sheet->confirmation()->reject();
    sheet->doneButton()->click();
    settle();

    // SoundSwitch runs: the install asks first.
    MappingInstaller::Plan plan;
    plan.newMappingData = std::vector<uint8_t>{1};
    w.model.state.plan = plan;
    Q_EMIT w.model.changed();
    w.window.mappingsTab()->installButton()->click();
    settle();
    ASSERT_NE(w.window.mappingsTab()->confirmation(), nullptr);
    EXPECT_TRUE(area().contains(w.window.mappingsTab()->confirmation()->frameGeometry()));
}

}  // namespace
