#include "ui/common/ScreenFit.h"

#include <gtest/gtest.h>

namespace {

// A window's size: what it wants wherever that fits its screen's available
// area inside its frame, else cut to the area in each direction on its own.
TEST(ScreenFit, AWindowTakesWhatItWantsWhereItFitsElseWhatTheAreaLeavesInsideItsFrame) {
    const QMargins frame(1, 22, 1, 1);
    const struct {
        const char* name;
        QSize wanted;
        QRect area;
        QMargins frame;
        QSize size;
    } cases[] = {
        {"fits", {760, 520}, {0, 0, 1440, 900}, frame, {760, 520}},
        {"fits to the point, frame included", {760, 520}, {0, 0, 762, 543}, frame, {760, 520}},
        {"too tall: 1280 × 720 at 1.5×", {760, 520}, {0, 0, 853, 480}, frame, {760, 457}},
        {"too tall once framed", {620, 460}, {0, 0, 853, 480}, frame, {620, 457}},
        {"too wide", {760, 520}, {0, 0, 640, 900}, frame, {638, 520}},
        {"both", {760, 520}, {0, 0, 640, 360}, frame, {638, 337}},
        {"not framed yet", {760, 520}, {0, 0, 853, 480}, {}, {760, 480}},
        {"a panel above: the area starts lower", {760, 520}, {0, 24, 853, 456}, frame, {760, 433}},
        {"a screen to the right", {760, 520}, {1920, 0, 853, 480}, frame, {760, 457}},
        {"an area smaller than the frame", {760, 520}, {0, 0, 1, 10}, frame, {0, 0}},
    };
    for (const auto& each : cases)
        EXPECT_EQ(ScreenFit::size(each.wanted, each.area, each.frame), each.size) << each.name;
}

// A frame's place: where it is while it lies within the area, else moved in
// just far enough; larger than the area, its top left corner (the title bar)
// on the area's.
TEST(ScreenFit, AFrameStaysWithinTheAreaOrMovesInJustFarEnoughTitleBarFirst) {
    const QRect area(0, 24, 853, 456);
    const struct {
        const char* name;
        QRect frame;
        QRect area;
        QPoint position;
    } cases[] = {
        {"within", {100, 50, 500, 300}, area, {100, 50}},
        {"at the very corner", {353, 180, 500, 300}, area, {353, 180}},
        {"past the right edge", {600, 50, 500, 300}, area, {353, 50}},
        {"past the bottom", {100, 400, 500, 300}, area, {100, 180}},
        {"under a panel at the top", {100, 0, 500, 300}, area, {100, 24}},
        {"past the left edge", {-40, 50, 500, 300}, area, {0, 50}},
        {"taller than the area", {100, 200, 500, 600}, area, {100, 24}},
        {"wider than the area", {100, 50, 900, 300}, area, {0, 50}},
        {"on a screen to the right", {2000, 900, 500, 300}, {1920, 0, 1440, 900}, {2000, 600}},
        {"left on a screen that is gone", {2000, 50, 500, 300}, area, {353, 50}},
    };
    for (const auto& each : cases) EXPECT_EQ(ScreenFit::position(each.frame, each.area), each.position) << each.name;
}

}  // namespace
