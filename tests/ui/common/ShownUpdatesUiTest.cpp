#include "ui/common/ShownUpdates.h"

#include "support/TestApplication.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A window holding one view that counts how often it applies its model.
struct Counted {
    QApplication& application = testApp<QApplication>();
    QWidget window;
    QWidget* view = new QWidget(&window);
    int applies = 0;
    ShownUpdates* updates = new ShownUpdates(*view, [this] { ++applies; });
};

TEST(ShownUpdates, AppliesWhileTheWindowShowsAndOnceAtShowingForWhatItMissed) {
    Counted c;
    for (int i = 0; i < 3; ++i) c.updates->changed();
    EXPECT_EQ(c.applies, 0);
    EXPECT_TRUE(c.updates->pending());

    c.window.show();
    EXPECT_EQ(c.applies, 1);
    EXPECT_FALSE(c.updates->pending());
    c.window.hide();
    c.window.show();
    EXPECT_EQ(c.applies, 1) << "nothing was missed";

    c.updates->changed();
    c.updates->changed();
    EXPECT_EQ(c.applies, 3);

    // A view that hides itself (nothing to show) still follows its window.
    c.view->hide();
    c.updates->changed();
    EXPECT_EQ(c.applies, 4);

    c.window.hide();
    c.updates->changed();
    EXPECT_EQ(c.applies, 4);
    c.window.show();
    EXPECT_EQ(c.applies, 5);
}

TEST(ShownUpdates, CatchingUpBeforeShowingAppliesOnceAndShowingAddsNothing) {
    Counted c;
    ShownUpdates::catchUpWithin(c.window);
    EXPECT_EQ(c.applies, 0) << "nothing was missed";

    c.updates->changed();
    ShownUpdates::catchUpWithin(c.window);
    EXPECT_EQ(c.applies, 1);
    c.window.show();
    EXPECT_EQ(c.applies, 1);
}

}  // namespace
