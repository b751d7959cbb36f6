// The setup window and its help sheet on a screen too short for them: a
// program of its own, since its screen (1280 × 720 pixels at 1.5×, 853 × 480
// points, as a laptop set to larger text) is set when the application
// object is made.
#include "ui/common/FakeAppModel.h"
#include "ui/common/FittingScrollArea.h"
#include "ui/common/FocusRing.h"
#include "ui/common/ScreenFile.h"
#include "ui/common/UiDriving.h"
#include "ui/setup/SetupBlocks.h"
#include "ui/setup/SetupRoutesStep.h"
#include "ui/setup/SetupWindow.h"

#include <QCheckBox>
#include <QFocusFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using SetupView::Step;
using RouteRow = AppModelInterface::RouteRow;

// Waits that are over as soon as the event loop turns: the pages show what
// they show after waiting long.
class AtOnce final : public Platform::Timer {
public:
    void start(std::chrono::milliseconds, bool repeating, std::function<void()> fire) override {
        timer_.start(std::chrono::milliseconds(0), repeating, std::move(fire));
    }
    void stop() override { timer_.stop(); }

private:
    Platform::QtTimer timer_;
};

SetupServices waitsOverAtOnce() {
    return {[] {
                return std::make_unique<Platform::ContinuousWait>(
                    std::make_unique<AtOnce>(), [] { return std::chrono::nanoseconds(0); }, nullptr);
            },
            "/home/ada"};
}

std::vector<RouteRow> manyRoutes(int count) {
    std::vector<RouteRow> rows;
    for (int i = 0; i < count; ++i) {
        RouteRow row;
        row.kind = RouteRow::Kind::other;
        row.device = "Controller " + std::to_string(i + 1);
        rows.push_back(row);
    }
    return rows;
}

void settle() {
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QRect inWindow(const QWidget& widget) { return {widget.mapTo(widget.window(), QPoint(0, 0)), widget.size()}; }

// Shown, and wholly inside the window's client area.
void expectInView(QWidget& widget, const std::string& where) {
    EXPECT_TRUE(widget.isVisible()) << where << ": " << accessibleName(&widget);
    EXPECT_TRUE(widget.window()->rect().contains(inWindow(widget))) << where << ": " << accessibleName(&widget);
}

// Every text that wraps has the height its lines need: a layout that is
// short of room squeezes texts rather than cutting at the bottom.
void expectNoTextSqueezed(QWidget& root, const std::string& where) {
    for (QLabel* label : root.findChildren<QLabel*>()) {
        if (!label->isVisible() || !label->wordWrap()) continue;
        EXPECT_GE(label->height(), label->heightForWidth(label->width()))
            << where << ": " << label->text().toStdString();
    }
}

StepPage* shownPage(QWidget& window) {
    for (StepPage* page : window.findChildren<StepPage*>())
        if (page->isVisible()) return page;
    return nullptr;
}

// Taller than its screen, the setup window takes the screen's available area
// within its frame; the step header and the page's buttons stay in it, no
// text is squeezed, and what doesn't fit scrolls: on the Connections step
// the list alone, under its title.
TEST(SetupOnAShortScreen, EveryStepFitsItsScreenWithItsHeaderAndButtonsInView) {
    appOnScreen(1280, 720, 1.5);
    FocusRing ring;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(area.size(), QSize(853, 480));
    FakeAppModel model;
    model.rowsValue = manyRoutes(12);
    model.state.serverStarted = true;
    SetupWindow window(model, waitsOverAtOnce());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const Step step : allCases<Step>()) {
        window.go(step);
        settle();
        const std::string name = window.findChild<StepHeader*>()->line().toStdString();
        EXPECT_TRUE(area.contains(window.frameGeometry())) << name;
        EXPECT_EQ(window.frameGeometry().height(), area.height()) << name;
        EXPECT_EQ(window.width(), 760) << name;
        expectInView(*window.findChild<StepHeader*>(), name);
        StepPage* page = shownPage(window);
        ASSERT_NE(page, nullptr) << name;
        for (QPushButton* button : page->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
            if (!button->isHidden()) expectInView(*button, name);
        expectNoTextSqueezed(window, name);
        // What isn't shown of the page can be scrolled to.
        QScrollBar* bar = page->body()->verticalScrollBar();
        EXPECT_EQ(bar->isVisible(), page->body()->contentHeightForWidth(page->body()->width()) > page->body()->height())
            << name;
    }

    window.go(Step::routes);
    settle();
    StepPage* page = shownPage(window);
    auto* list = page->body()->widget()->findChild<FittingScrollArea*>();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->verticalScrollBar()->isVisible()) << "the list scrolls";
    EXPECT_FALSE(page->body()->verticalScrollBar()->isVisible()) << "one scroll bar at a time";
    expectInView(*page->findChild<QLabel*>(QStringLiteral("title")), "routes");
}

// Shown where it was left, partly off the screen (a larger screen's place,
// say), the window comes back onto it; moved by the user afterwards, partly
// off the screen again, it stays where they put it.
TEST(SetupOnAShortScreen, ShownOffItsScreenItComesBackOnItAndMovedItStays) {
    appOnScreen(1280, 720, 1.5);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    FakeAppModel model;
    SetupWindow window(model, waitsOverAtOnce());
    window.move(area.right() - 100, area.bottom() - 50);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
    EXPECT_TRUE(area.contains(window.frameGeometry()));

    const QPoint put(area.right() - 200, area.top() + 40);
    window.move(put);
    settle();
    EXPECT_EQ(window.frameGeometry().topLeft(), put);
}

// From the buttons under the page, Shift+Tab reaches the list's last control
// and Tab comes round to its first, wherever the list was scrolled: the list
// scrolls to each, and the focus ring shows around it there.
TEST(SetupOnAShortScreen, TabFromTheButtonsScrollsTheListToTheControlAndTheRingShowsAroundIt) {
    appOnScreen(1280, 720, 1.5);
    FocusRing ring;
    FakeAppModel model;
    model.rowsValue = manyRoutes(12);
    // One ticked: Continue takes Tab.
    model.state.devices = {"Controller 1"};
    SetupWindow window(model, waitsOverAtOnce());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.go(Step::routes);
    settle();
    StepPage* page = shownPage(window);
    auto* list = page->body()->widget()->findChild<FittingScrollArea*>();
    ASSERT_NE(list, nullptr);
    QPushButton* back = nullptr;
    QPushButton* next = nullptr;
    for (QPushButton* button : page->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        (button->text() == "Back" ? back : next) = button;
    ASSERT_TRUE(back && next);

    QApplication::setActiveWindow(&window);
    const struct {
        const char* name;
        QWidget* from;
        int key;
        int scrolledTo;  // where the list stands before the key
    } moves[] = {
        {"Shift+Tab from Back", back, Qt::Key_Backtab, 0},
        {"Tab round from Continue", next, Qt::Key_Tab, list->verticalScrollBar()->maximum()},
    };
    for (const auto& move : moves) {
        list->verticalScrollBar()->setValue(move.scrolledTo);
        move.from->setFocus(Qt::TabFocusReason);
        pressKey(move.from, move.key, move.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        settle();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && list->widget()->isAncestorOf(focus)) << move.name;
        const QRect shown(focus->mapTo(list->viewport(), QPoint(0, 0)), focus->size());
        EXPECT_TRUE(list->viewport()->rect().contains(shown)) << move.name << ": " << accessibleName(focus);
        EXPECT_EQ(ring.control(), focus) << move.name;
        auto* frame = window.findChild<QFocusFrame*>();
        ASSERT_NE(frame, nullptr) << move.name;
        EXPECT_TRUE(frame->isVisible()) << move.name;
        EXPECT_TRUE(frame->parentWidget()->rect().contains(frame->geometry().center())) << move.name;
    }
}

// A help sheet taller than its screen keeps within it: its title, rows and
// note scroll, by the keyboard too (no control in them would scroll them),
// and its buttons stay. Once it fits again it is as tall as what it shows.
TEST(SetupOnAShortScreen, AHelpSheetTallerThanItsScreenScrollsItsRowsAndKeepsItsButtons) {
    appOnScreen(1280, 720, 1.5);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    FakeAppModel model;
    for (int i = 0; i < 40; ++i)
        model.state.midiSources.push_back({{"Session on the second floor " + std::to_string(i + 1)}, {{}}, 0});
    SetupWindow window(model, waitsOverAtOnce());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.go(Step::routes);
    settle();
    auto* routes = qobject_cast<RoutesStep*>(window.page());
    ASSERT_NE(routes, nullptr);
    routes->help(SetupViewModel::Helper::wifi);
    HelperSheet* sheet = routes->sheet();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    settle();

    auto* body = sheet->findChild<FittingScrollArea*>();
    ASSERT_NE(body, nullptr);
    const auto doneBottomGap = [&] {
        for (QPushButton* button : sheet->findChildren<QPushButton*>())
            if (button->text() == "Done") return sheet->height() - inWindow(*button).bottom() - 1;
        return -1;
    };
    EXPECT_TRUE(area.contains(sheet->frameGeometry()));
    EXPECT_EQ(sheet->frameGeometry().height(), area.height());
    EXPECT_EQ(sheet->width(), 560);
    for (QPushButton* button : sheet->findChildren<QPushButton*>()) expectInView(*button, "tall sheet");
    EXPECT_EQ(doneBottomGap(), 22);
    EXPECT_TRUE(body->verticalScrollBar()->isVisible());
    EXPECT_TRUE(body->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(accessibleName(body), "Connect the iPad over Wi-Fi");
    expectNoTextSqueezed(*sheet, "tall sheet");

    model.state.midiSources.resize(1);
    Q_EMIT model.changed();
    settle();
    EXPECT_LT(sheet->frameGeometry().height(), area.height());
    EXPECT_EQ(doneBottomGap(), 22);
    EXPECT_FALSE(body->verticalScrollBar()->isVisible());
    EXPECT_FALSE(body->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(body->height(), body->contentHeightForWidth(body->width()));
}

// Rows of 60, as the connections of a list.
QWidget* rows(int count) {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    for (int i = 0; i < count; ++i) {
        auto* row = new QCheckBox(QStringLiteral("Row %1").arg(i + 1));
        row->setFixedHeight(60);
        column->addWidget(row);
    }
    return content;
}

// A list of connections: rows of 60 that scroll.
FittingScrollArea* rowList(int count) { return new FittingScrollArea(rows(count)); }

// The page takes the height it is given, its buttons at the bottom. A list
// in it gives up height first; once the list would be shorter than its first
// row, it shows whole and the page scrolls instead: one scroll bar at a time.
TEST(StepPage, AListGivesUpHeightFirstThenThePageScrollsNeverBoth) {
    appOnScreen(1280, 720, 1.5);
    const struct {
        int height;
        bool listScrolls;
        bool pageScrolls;
    } cases[] = {{700, false, false}, {300, true, false}, {150, false, true}};
    for (const auto& each : cases) {
        FittingScrollArea* list = rowList(8);
        auto* next = new QPushButton(QStringLiteral("Continue"));
        StepPage page(std::nullopt, "Connections", "Tick each connection.", list, {StepPage::Spacer{}, next});
        page.resize(704, each.height);
        page.show();
        settle();
        EXPECT_EQ(inWindow(*next).bottom() + 1, each.height) << each.height;
        EXPECT_EQ(list->verticalScrollBar()->isVisible(), each.listScrolls) << each.height;
        EXPECT_EQ(page.body()->verticalScrollBar()->isVisible(), each.pageScrolls) << each.height;
        if (!each.listScrolls) {
            EXPECT_EQ(list->height(), list->contentHeightForWidth(list->width())) << each.height;
        }
    }
}

// Where no control in the page would scroll it as Tab reaches it, the part
// that scrolls is a stop of its own, named by the page's title, while it is
// cut; where controls are, Tab goes to them.
TEST(StepPage, APageWithNoControlToTabToIsAStopOfItsOwnWhileItIsCut) {
    appOnScreen(1280, 720, 1.5);
    const struct {
        bool controls;
        int height;
        bool stop;
    } cases[] = {{false, 700, false}, {false, 150, true}, {true, 150, false}};
    for (const auto& each : cases) {
        QWidget* content = nullptr;
        if (each.controls) {
            content = rows(8);
        } else {
            auto* text = new QLabel(QStringLiteral("Line\n").repeated(20));
            content = text;
        }
        StepPage page(std::nullopt, "Welcome", "Hello.", content, {StepPage::Spacer{}, new QPushButton("Go")});
        page.resize(704, each.height);
        page.show();
        settle();
        EXPECT_EQ(bool(page.body()->focusPolicy() & Qt::TabFocus), each.stop) << each.controls << " " << each.height;
        if (each.stop) {
            EXPECT_EQ(accessibleName(page.body()), "Welcome");
        }
    }
}

}  // namespace
