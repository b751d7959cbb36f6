// The setup window and its help sheets where the screen has room for them
// (1440 × 900 pixels at 1×): a program of its own, since its screen is set
// when the application object is made.
#include "ui/common/FakeAppModel.h"
#include "ui/common/FittingScrollArea.h"
#include "ui/common/ScreenFile.h"
#include "ui/setup/SetupBlocks.h"
#include "ui/setup/SetupRoutesStep.h"
#include "ui/setup/SetupWindow.h"

#include <QLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using SetupView::Step;

void settle() {
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Every step: the window's client area is 760 × 520, the page's buttons sit
// on its bottom margin, and nothing scrolls.
TEST(SetupOnADesktopScreen, EveryStepKeepsItsFixedSizeAndNothingScrolls) {
    appOnScreen(1440, 900, 1);
    FakeAppModel model;
    model.rowsValue = {{}};
    model.rowsValue.front().kind = AppModelInterface::RouteRow::Kind::usb;
    model.rowsValue.front().device = "iPad";
    SetupWindow window(model, SetupServices::live());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const Step step : allCases<Step>()) {
        window.go(step);
        settle();
        const std::string name = window.findChild<StepHeader*>()->line().toStdString();
        EXPECT_EQ(window.size(), QSize(760, 520)) << name;
        EXPECT_EQ(window.minimumSize(), window.maximumSize()) << name;
        for (auto* area : window.findChildren<FittingScrollArea*>()) {
            if (area->isVisible()) {
                EXPECT_FALSE(area->verticalScrollBar()->isVisible()) << name;
            }
        }
        for (auto* button : window.findChildren<QPushButton*>()) {
            if (!button->isVisible() || button->parentWidget()->metaObject() != &StepPage::staticMetaObject) continue;
            EXPECT_EQ(button->mapTo(&window, QPoint(0, button->height())).y(), 520 - 22) << name;
        }
    }
}

// Both help sheets: 560 wide and as tall as what they show, nothing scrolled.
TEST(SetupOnADesktopScreen, HelpSheetsAreAsTallAsTheirRowsAndNothingScrolls) {
    appOnScreen(1440, 900, 1);
    FakeAppModel model;
    SetupWindow window(model, SetupServices::live());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.go(Step::routes);
    settle();
    auto* routes = qobject_cast<RoutesStep*>(window.page());
    ASSERT_NE(routes, nullptr);
    for (const auto helper : {SetupViewModel::Helper::usb, SetupViewModel::Helper::wifi}) {
        routes->help(helper);
        HelperSheet* sheet = routes->sheet();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        settle();
        auto* body = sheet->findChild<FittingScrollArea*>();
        EXPECT_EQ(sheet->width(), 560);
        EXPECT_FALSE(body->verticalScrollBar()->isVisible());
        EXPECT_EQ(body->height(), body->contentHeightForWidth(body->width()));
        EXPECT_EQ(sheet->height(), sheet->layout()->totalHeightForWidth(560));
        sheet->close();
        settle();
    }
}

}  // namespace
