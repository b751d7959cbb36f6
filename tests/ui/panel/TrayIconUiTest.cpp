#include "ui/panel/TrayIcon.h"

#include "support/TestApplication.h"
#include "ui/common/Contrast.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

namespace {

QPalette palette(QColor text, QColor window) {
    QPalette result = QApplication::palette();
    result.setColor(QPalette::WindowText, text);
    result.setColor(QPalette::Window, window);
    return result;
}

// The icon as a tray shows it at 22 × 22 over `behind`, and the lowest
// ratio between its fully inked pixels and `behind`.
struct Shown {
    QImage image;
    double lowest = 21;
    int inked = 0;
};

Shown showOver(const QIcon& icon, const QColor& behind) {
    QImage drawn(22, 22, QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        icon.paint(&painter, QRect(0, 0, 22, 22));
    }
    Shown shown{QImage(22, 22, QImage::Format_RGB32)};
    shown.image.fill(behind);
    {
        QPainter painter(&shown.image);
        painter.drawImage(0, 0, drawn);
    }
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 22; ++x) {
            if (qAlpha(drawn.pixel(x, y)) != 255) continue;
            ++shown.inked;
            shown.lowest = std::min(shown.lowest, Contrast::ratio(shown.image.pixelColor(x, y), behind));
        }
    return shown;
}

// The glyph and the warning triangle as painted into a light tray and a dark
// one, from a light application and a dark one: every inked pixel stands
// 3:1 from the tray.
TEST(TrayIcon, GlyphsStandOutFromLightAndDarkTraysInEitherPalette) {
    testApp<QApplication>();
    const QColor darkTray(0x1f, 0x1f, 0x1f);
    const QColor lightTray(0xdc, 0xda, 0xd5);
    for (const QPalette& app :
         {palette(Qt::black, QColor(0xef, 0xef, 0xef)), palette(Qt::white, QColor(0x2a, 0x2a, 0x2a))})
        for (const QColor& tray : {darkTray, lightTray}) {
            const TrayGlyph::Ink ink = TrayGlyph::ink({tray, std::nullopt}, app);
            for (const Symbols::Art& art : {TrayGlyph::plainArt(), TrayGlyph::warningArt()}) {
                const Shown shown = showOver(TrayGlyph::icon(art, ink), tray);
                EXPECT_GT(shown.inked, 20);
                EXPECT_GE(shown.lowest, TrayGlyph::minimumContrast)
                    << app.color(QPalette::WindowText).name().toStdString() << " app on " << tray.name().toStdString();
            }
        }
}

// Until anything is known of the tray the glyph wears a rim: on a tray of
// the ink's own colour, the rim's pixels still stand out.
TEST(TrayIcon, UntilTheTrayIsKnownTheRimStandsOutWhereTheInkCannot) {
    testApp<QApplication>();
    const TrayGlyph::Ink ink = TrayGlyph::ink({}, palette(Qt::black, QColor(0xef, 0xef, 0xef)));
    ASSERT_TRUE(ink.rim);
    const Shown shown = showOver(TrayGlyph::icon(TrayGlyph::plainArt(), ink), Qt::black);
    int rim = 0;
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 22; ++x)
            rim += Contrast::ratio(shown.image.pixelColor(x, y), Qt::black) >= TrayGlyph::minimumContrast;
    EXPECT_GT(rim, 40);
}

// A change of colour scheme while the application runs repaints the icon
// in the new palette.
TEST(TrayIcon, FollowsAChangeOfPalette) {
    QApplication& application = testApp<QApplication>();
    const QPalette original = QApplication::palette();
    application.setPalette(palette(Qt::black, QColor(0xef, 0xef, 0xef)));
    QMenu menu;
    TrayIcon tray(menu);
    tray.setState(false, "Ostrel Bridge");
    const auto inkAt = [&tray] {
        QImage drawn(44, 36, QImage::Format_ARGB32);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        tray.icon().paint(&painter, drawn.rect());
        painter.end();
        return drawn.pixelColor(11, 27);  // inside the bar
    };
    EXPECT_EQ(inkAt(), QColor(Qt::black));

    application.setPalette(palette(Qt::white, QColor(0x2a, 0x2a, 0x2a)));
    QCoreApplication::processEvents();
    EXPECT_EQ(inkAt(), QColor(Qt::white));
    application.setPalette(original);
}

}  // namespace
