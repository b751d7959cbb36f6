#include "ui/common/Contrast.h"
#include "ui/common/TrayGlyph.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>

#include <gtest/gtest.h>

namespace {

QPalette palette(QColor text, QColor window) {
    QPalette result;
    result.setColor(QPalette::WindowText, text);
    result.setColor(QPalette::Window, window);
    return result;
}

const QPalette lightApp = palette(QColor(Qt::black), QColor(0xef, 0xef, 0xef));
const QPalette darkApp = palette(QColor(Qt::white), QColor(0x2a, 0x2a, 0x2a));

const QColor darkTray(0x1f, 0x1f, 0x1f);
const QColor lightTray(0xdc, 0xda, 0xd5);
const QColor greyTray(0x80, 0x80, 0x80);
const QColor orangeTray(0xe9, 0x54, 0x20);

std::string name(const QColor& colour) { return colour.name().toStdString(); }

// The tray's background known: the ink is the palette colour that reads as
// text on that tray (the window colour of a light app on a dark tray), or
// the tray's own colour, moved only as far as it must go.
TEST(TrayGlyph, InkStandsOutFromAKnownTrayInEitherPalette) {
    const struct {
        const char* what;
        QPalette palette;
        QColor background;
        std::optional<QColor> foreground;
        QColor expected;
    } cases[] = {
        {"light app, dark tray", lightApp, darkTray, {}, QColor(0xef, 0xef, 0xef)},
        {"light app, light tray", lightApp, lightTray, {}, QColor(Qt::black)},
        {"dark app, light tray", darkApp, lightTray, {}, QColor(0x2a, 0x2a, 0x2a)},
        {"dark app, dark tray", darkApp, darkTray, {}, QColor(Qt::white)},
        {"light app, grey tray", lightApp, greyTray, {}, QColor(Qt::black)},
        {"dark app, grey tray", darkApp, greyTray, {}, QColor(Qt::white)},
        {"light app, orange tray", lightApp, orangeTray, {}, QColor(Qt::black)},
        {"dark app, orange tray", darkApp, orangeTray, {}, QColor(0x2a, 0x2a, 0x2a)},
        {"the tray's colour, far enough", lightApp, darkTray, QColor(0xd0, 0xd0, 0xd0), QColor(0xd0, 0xd0, 0xd0)},
        // A light theme's text colour announced by a panel coloured dark: the
        // pixels decide, as without an announced colour.
        {"the tray's colour too close to its background", lightApp, darkTray, QColor(0x30, 0x30, 0x30),
         QColor(0xef, 0xef, 0xef)},
        {"xfce's #2e3436 on its dark panel", lightApp, QColor(0x3c, 0x3c, 0x3c), QColor(0x2e, 0x34, 0x36),
         QColor(0xef, 0xef, 0xef)},
    };
    for (const auto& c : cases) {
        const TrayGlyph::Ink ink = TrayGlyph::ink({c.background, c.foreground}, c.palette);
        EXPECT_EQ(name(ink.colour), name(c.expected)) << c.what;
        EXPECT_GE(Contrast::ratio(ink.colour, c.background), TrayGlyph::minimumContrast) << c.what;
        EXPECT_FALSE(ink.rim) << c.what;
    }
}

// Palette colours too close to the tray are moved just to 3:1, whatever
// colour the tray announces that its background leaves unreadable.
TEST(TrayGlyph, InkTooCloseToTheTrayIsMovedJustFarEnough) {
    const struct {
        const char* what;
        QPalette palette;
        QColor background;
        std::optional<QColor> foreground;
    } cases[] = {
        {"grey palette on a grey tray", palette(QColor(0x70, 0x70, 0x70), QColor(0x90, 0x90, 0x90)), greyTray, {}},
        {"the same with an unreadable colour announced", palette(QColor(0x70, 0x70, 0x70), QColor(0x90, 0x90, 0x90)),
         greyTray, QColor(0x88, 0x88, 0x88)},
    };
    for (const auto& c : cases) {
        const QColor ink = TrayGlyph::ink({c.background, c.foreground}, c.palette).colour;
        const double ratio = Contrast::ratio(ink, c.background);
        EXPECT_GE(ratio, TrayGlyph::minimumContrast) << c.what;
        EXPECT_LT(ratio, 3.3) << c.what;
    }
}

// Only the tray's colour known: it is taken as it is. Nothing known: the
// text colour with a rim, one of the two 3:1 from whatever lies behind.
TEST(TrayGlyph, WithoutABackgroundTheTraysColourOrARimThatStandsOutAnywhere) {
    const QColor announced(0xee, 0xee, 0xec);
    EXPECT_EQ(TrayGlyph::ink({std::nullopt, announced}, lightApp), (TrayGlyph::Ink{announced, std::nullopt}));

    for (const QPalette& app : {lightApp, darkApp, palette(QColor(0x50, 0x50, 0x50), QColor(0x60, 0x60, 0x60))}) {
        const TrayGlyph::Ink ink = TrayGlyph::ink({}, app);
        ASSERT_TRUE(ink.rim);
        EXPECT_EQ(name(ink.colour), name(app.color(QPalette::WindowText)));
        for (const QColor& behind : {darkTray, lightTray, greyTray, orangeTray, QColor(Qt::black), QColor(Qt::white),
                                     QColor(0x34, 0x65, 0xa4)}) {
            EXPECT_GE(std::max(Contrast::ratio(ink.colour, behind), Contrast::ratio(*ink.rim, behind)),
                      TrayGlyph::minimumContrast)
                << name(app.color(QPalette::WindowText)) << " on " << name(behind);
        }
    }
}

TEST(TrayGlyph, BackgroundIsReadWhereTheIconLeavesTheScreenClear) {
    const QSize size(22, 22);
    QImage drawn(size, QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    QImage screen(size, QImage::Format_RGB32);
    screen.fill(darkTray);
    // The icon's own ink on the screen is not the tray.
    for (int y = 4; y < 18; ++y)
        for (int x = 6; x < 16; ++x) {
            drawn.setPixelColor(x, y, QColor(255, 255, 255, x == 6 ? 40 : 255));
            screen.setPixelColor(x, y, Qt::white);
        }
    EXPECT_EQ(TrayGlyph::background(screen, drawn), darkTray);

    QImage covered(size, QImage::Format_ARGB32);
    covered.fill(Qt::white);
    EXPECT_EQ(TrayGlyph::background(screen, covered), std::nullopt);
    EXPECT_EQ(TrayGlyph::background(screen, drawn.copy(0, 0, 20, 20)), std::nullopt);
}

// The vector icons are made from the outline; it covers exactly what the
// drawing inks, so the files can't drift from what is painted.
TEST(TrayGlyph, OutlineCoversWhatTheArtDraws) {
    for (const Symbols::Art& art : {TrayGlyph::plainArt(), TrayGlyph::warningArt()}) {
        const double scale = 4;
        const QSize size = (art.box * scale).toSize();
        QImage drawn(size, QImage::Format_ARGB32);
        drawn.fill(Qt::transparent);
        QImage filled = drawn;
        {
            QPainter painter(&drawn);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(scale, scale);
            art.draw(painter, Qt::black);
        }
        {
            QPainter painter(&filled);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(scale, scale);
            painter.fillPath(Symbols::outline(art), Qt::black);
        }
        int inked = 0;
        int differ = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const int a = qAlpha(drawn.pixel(x, y));
                inked += a == 255;
                differ += std::abs(a - qAlpha(filled.pixel(x, y))) > 64;
            }
        EXPECT_GT(inked, 500);
        EXPECT_LE(differ, 4);
    }
}

}  // namespace
