#include "ui/common/Contrast.h"

#include <gtest/gtest.h>

namespace {

TEST(Contrast, RatiosAsWCAGReadsThem) {
    const struct {
        QColor a, b;
        double ratio;
    } cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::white, 1.0},
        {QColor(0x77, 0x77, 0x77), Qt::white, 4.48},
        // Alpha plays no part: lay a colour over its background first.
        {QColor(0, 0, 0, 10), Qt::white, 21.0},
        {QColor(0x12, 0x60, 0x8a), QColor(0x22, 0x20, 0x20), 2.37},
    };
    for (const auto& each : cases) {
        EXPECT_NEAR(Contrast::ratio(each.a, each.b), each.ratio, 0.01) << each.a.name().toStdString();
        EXPECT_NEAR(Contrast::ratio(each.b, each.a), each.ratio, 0.01) << each.a.name().toStdString();
    }
    EXPECT_EQ(Contrast::over(QColor(255, 255, 255, 128), Qt::black), QColor(128, 128, 128));
    EXPECT_EQ(Contrast::over(QColor(0x30, 0x8c, 0xc6, 0), QColor(0xef, 0xef, 0xef)), QColor(0xef, 0xef, 0xef));
}

// A colour that stands out already stays as it is; one that doesn't moves
// away from its background just far enough, whichever side it starts on.
TEST(Contrast, StandingOutMovesAColourJustFarEnough) {
    const QColor lightWindow(0xef, 0xef, 0xef);
    const QColor darkWindow(0x22, 0x20, 0x20);
    const struct {
        const char* name;
        QColor colour, background;
        double minimum;
        bool kept;
    } cases[] = {
        {"accent on a light window", QColor(0x30, 0x8c, 0xc6), lightWindow, 3, true},
        {"accent on a dark window", QColor(0x12, 0x60, 0x8a), darkWindow, 3, false},
        {"link on a dark window", QColor(0x09, 0x86, 0xd3), darkWindow, 4.5, false},
        {"link on a light window", QColor(0x09, 0x86, 0xd3), lightWindow, 4.5, false},
        // Lighter than a light background: it has to pass the background to stand out.
        {"white on a light tray", Qt::white, QColor(0xdc, 0xda, 0xd5), 3, false},
        {"black on a dark tray", Qt::black, QColor(0x1f, 0x1f, 0x1f), 3, false},
    };
    for (const auto& each : cases) {
        const QColor moved = Contrast::standingOut(each.colour, each.background, each.minimum);
        const double ratio = Contrast::ratio(moved, each.background);
        EXPECT_GE(ratio, each.minimum) << each.name;
        if (each.kept) {
            EXPECT_EQ(moved, each.colour) << each.name;
            continue;
        }
        EXPECT_LT(ratio, each.minimum + 0.15) << each.name << ": moved further than it had to";
        // Away from the background: darker on a light one, lighter on a dark one.
        const bool lightBehind = Contrast::luminance(each.background) > 0.18;
        EXPECT_EQ(Contrast::luminance(moved) < Contrast::luminance(each.background), lightBehind) << each.name;
    }
    // A dark accent lightened keeps its hue.
    EXPECT_NEAR(Contrast::standingOut(QColor(0x12, 0x60, 0x8a), darkWindow, 3).hslHue(),
                QColor(0x12, 0x60, 0x8a).hslHue(), 4);
    // Out of reach: as far as it goes.
    EXPECT_EQ(Contrast::standingOut(QColor(0x80, 0x80, 0x80), QColor(0x50, 0x50, 0x50), 21), QColor(Qt::white));
    // The alpha stays the colour's own.
    EXPECT_EQ(Contrast::standingOut(QColor(0x12, 0x60, 0x8a, 100), darkWindow, 3).alpha(), 100);
}

}  // namespace
