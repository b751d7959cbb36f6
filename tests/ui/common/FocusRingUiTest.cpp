#include "ui/common/FocusRing.h"

#include "support/TestApplication.h"

#include <QApplication>
#include <QFocusFrame>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

namespace {

void settle() {
    for (int turn = 0; turn < 4; ++turn) QCoreApplication::processEvents();
}

// A window of two boxes, each holding a list that scrolls, and a button
// outside both.
struct Window {
    QApplication& application = testApp<QApplication>();
    QWidget window;
    QVBoxLayout* column = new QVBoxLayout(&window);
    QWidget* boxA = new QWidget;
    QWidget* boxB = new QWidget;
    QScrollArea* listA = list(*boxA, {"a1", "a2"});
    QScrollArea* listB = list(*boxB, {"b1"});
    QPushButton* plain = new QPushButton(QStringLiteral("c"));

    Window() {
        column->addWidget(boxA);
        column->addWidget(boxB);
        column->addWidget(plain);
        column->addStretch();
        window.resize(300, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        settle();
    }

    static QScrollArea* list(QWidget& box, std::vector<const char*> names) {
        auto* area = new QScrollArea;
        auto* content = new QWidget;
        auto* rows = new QVBoxLayout(content);
        for (const char* name : names) {
            auto* button = new QPushButton(QString::fromLatin1(name), content);
            button->setObjectName(QString::fromLatin1(name));
            rows->addWidget(button);
        }
        rows->addStretch();
        area->setWidget(content);
        area->setFixedHeight(90);
        area->setWidgetResizable(true);
        (new QVBoxLayout(&box))->addWidget(area);
        return area;
    }
    QPushButton* button(const char* name) const { return window.findChild<QPushButton*>(QString::fromLatin1(name)); }
};

// The ring stands in the window over a control that lies in view in a list,
// and follows every move of what lies between: of those widgets it watches
// the present control's alone, however often the focus has moved, and it
// still goes where the control goes when they move.
TEST(FocusRing, WatchesOnlyWhatLiesAroundThePresentControl) {
    Window w;
    FocusRing ring;
    const std::vector<QWidget*> aroundA{w.listA, w.boxA};
    const std::vector<QWidget*> aroundB{w.listB, w.boxB};
    const struct {
        QWidget* control;
        const std::vector<QWidget*>* watched;
    } moves[] = {
        {w.button("a1"), &aroundA}, {w.button("b1"), &aroundB}, {w.plain, nullptr},
        {w.button("a2"), &aroundA}, {w.button("b1"), &aroundB}, {w.button("a1"), &aroundA},
    };
    for (int round = 0; round < 3; ++round) {
        for (const auto& move : moves) {
            move.control->setFocus(Qt::TabFocusReason);
            settle();
            ASSERT_EQ(ring.control(), move.control);
            EXPECT_EQ(ring.watched(), move.watched ? *move.watched : std::vector<QWidget*>{})
                << move.control->objectName().toStdString();
        }
    }

    // The box above b1's grows, and b1's box moves down: the ring goes with it.
    w.button("b1")->setFocus(Qt::TabFocusReason);
    settle();
    auto* frame = w.window.findChild<QFocusFrame*>();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->parentWidget(), &w.window);
    const int before = frame->y();
    w.boxA->setFixedHeight(w.boxA->height() + 40);
    settle();
    const QRect b1(w.button("b1")->mapTo(&w.window, QPoint(0, 0)), w.button("b1")->size());
    EXPECT_GT(frame->y(), before);
    EXPECT_TRUE(frame->geometry().contains(b1));
}

}  // namespace
