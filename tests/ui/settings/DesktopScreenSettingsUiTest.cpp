// The Settings window and the restore sheet where the screen has room for
// them (1440 × 900 pixels at 1×): a program of its own, since its screen is
// set when the application object is made.
#include "ui/settings/MappingsTab.h"
#include "ui/settings/RestoreSheet.h"
#include "ui/settings/SettingsWindow.h"

#include "ui/common/FakeAppModel.h"
#include "ui/common/ScreenFile.h"

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Tab = AppModelInterface::SettingsTab;
using namespace std::chrono;

const DateTexts::Date now = sys_days{year{2026} / 12 / 17} + 14h;

void settle() {
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Each tab keeps the frame it always had: a client area of 620 × 556 on
// General and 620 × 636 on the other two (the tab's page under the tab bar),
// with nothing to scroll; so does the restore sheet, 520 × 460.
TEST(SettingsOnADesktopScreen, EachTabAndTheRestoreSheetKeepTheirSizeAndNothingScrolls) {
    appOnScreen(1440, 900, 1);
    FakeAppModel model;
    model.state.project = std::filesystem::path("/music/Club.ssproj");
    model.state.backups = {{"/backups/Club 1", "Club", now - 1h, std::nullopt}};
    SettingsWindow window{model, {[] {}, [] { return false; }, [] { return DateTexts::Context{now, "en_US", "UTC"}; }}};
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const struct {
        Tab tab;
        QSize client;
    } tabs[] = {{Tab::general, {620, 556}}, {Tab::mappings, {620, 636}}, {Tab::diagnostics, {620, 636}}};
    for (const auto& each : tabs) {
        window.tabBar()->setCurrentIndex(static_cast<int>(each.tab));
        settle();
        EXPECT_EQ(window.size(), each.client) << static_cast<int>(each.tab);
        auto* page = qobject_cast<QScrollArea*>(window.findChild<QStackedWidget*>()->currentWidget());
        EXPECT_FALSE(page->verticalScrollBar()->isVisible()) << static_cast<int>(each.tab);
    }

    window.mappingsTab()->restoreButton()->click();
    RestoreSheet* sheet = window.mappingsTab()->restoreSheet();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    settle();
    EXPECT_EQ(sheet->size(), QSize(520, 460));
    EXPECT_FALSE(sheet->findChild<QScrollArea*>()->verticalScrollBar()->isVisible());
}

}  // namespace
