#include "ui/panel/PanelPlacement.h"

#include <gtest/gtest.h>

namespace {

// A 1440 × 900 screen; the panel is 360 wide.
const QRect screen(0, 0, 1440, 900);

TEST(PanelPlacement, BesideTheIconNeverOverItAndWithinTheArea) {
    const QRect topRight(1400, 0, 24, 24);    // a tray at the top
    const QRect bottomLeft(10, 876, 24, 24);  // a tray at the bottom
    const QRect middle(700, 300, 24, 24);     // icons where a user put them
    const QRect lower(700, 500, 24, 24);
    const QRect workArea(0, 28, 1440, 872);  // a top panel that keeps its strip
    const struct {
        const char* name;
        QRect icon;
        QRect area;
        int height;
        int room;
        QPoint at;
    } cases[] = {
        {"under a tray at the top, pushed in from the right edge", topRight, screen, 400, 876, {1080, 24}},
        {"under it as tall as the room", topRight, screen, 876, 876, {1080, 24}},
        {"above a tray at the bottom, in from the left edge", bottomLeft, screen, 400, 876, {0, 476}},
        {"in the middle: under it when it fits there", middle, screen, 500, 576, {531, 324}},
        {"in the middle: above it when only there", middle, QRect(0, 0, 1440, 600), 290, 300, {531, 10}},
        {"lower: above it, as tall as the larger side", lower, screen, 500, 500, {531, 0}},
        {"an icon outside the work area", QRect(1400, 2, 24, 24), workArea, 300, 872, {1080, 28}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PanelPlacement::room(c.icon, c.area), c.room) << c.name;
        const QPoint at = PanelPlacement::position(c.icon, c.area, {360, c.height});
        EXPECT_EQ(at, c.at) << c.name;
        const QRect panel(at, QSize(360, c.height));
        EXPECT_FALSE(panel.intersects(c.icon)) << c.name;
        EXPECT_TRUE(c.area.contains(panel)) << c.name;
    }
}

}  // namespace
