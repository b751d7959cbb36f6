#include "ui/common/BridgeGlyph.h"
#include "ui/common/Symbols.h"

#include "support/TestApplication.h"

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

QImage render(const QIcon& icon, QSize points, double scale) {
    return icon.pixmap(points, scale).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The pixel under a point given in the glyph's own coordinates.
QColor at(const QImage& image, double scale, QPointF point) {
    return image.pixelColor(static_cast<int>(point.x() * scale), static_cast<int>(point.y() * scale));
}

TEST(BridgeGlyph, ShapesAreOpaqueAndTheGapsClearAtEveryScale) {
    testApp<QApplication>();
    const struct {
        const char* where;
        QPointF point;
        bool opaque;
    } samples[] = {
        {"bar", {5.5, 13.5}, true},
        {"triangle", {8.5, 12.5}, true},
        {"inner wave", {12.5, 8.5}, true},
        {"outer wave", {15.5, 5.5}, true},
        {"between the waves", {14.5, 7.5}, false},
        {"inside the inner wave", {10.5, 9.5}, false},
        {"top-left corner", {0.5, 0.5}, false},
        {"top-right corner", {21.5, 0.5}, false},
        {"bottom-right corner", {21.5, 17.5}, false},
    };
    for (const double scale : {1.0, 2.0}) {
        const QImage image = render(BridgeGlyph::menuBar(), QSize(22, 18), scale);
        ASSERT_EQ(image.size(), QSize(22, 18) * scale);
        for (const auto& sample : samples) {
            const int alpha = at(image, scale, sample.point).alpha();
            if (sample.opaque) {
                EXPECT_GE(alpha, 250) << sample.where << " at " << scale << "×";
            } else {
                EXPECT_EQ(alpha, 0) << sample.where << " at " << scale << "×";
            }
        }
    }
}

TEST(BridgeGlyph, MadeOnceAndPaintedInThePalettesTextColour) {
    QApplication& application = testApp<QApplication>();
    EXPECT_EQ(&BridgeGlyph::menuBar(), &BridgeGlyph::menuBar());

    const QPalette original = QApplication::palette();
    for (const QColor text : {QColor(Qt::black), QColor(Qt::white)}) {
        QPalette palette = original;
        palette.setColor(QPalette::WindowText, text);
        application.setPalette(palette);
        const QImage image = render(BridgeGlyph::menuBar(), QSize(22, 18), 2.0);
        EXPECT_EQ(at(image, 2.0, {5.5, 13.5}), text);
    }
    application.setPalette(original);
}

TEST(Symbols, NamedSymbolsDrawInTheirColourAndUnknownNamesGiveNothing) {
    testApp<QApplication>();
    const QColor green(0x34, 0xC7, 0x59);
    for (const char* name : {"checkmark.circle.fill", "exclamationmark.triangle.fill", "circle"}) {
        const QImage image = render(Symbols::icon(name, green), QSize(20, 20), 1.0);
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() == 255) {
                    EXPECT_EQ(image.pixelColor(x, y).rgb(), green.rgb()) << name;
                    ++drawn;
                }
        EXPECT_GT(drawn, 20) << name;
    }
    // The filled symbols leave their mark cut out: the check's corner and the
    // exclamation mark's stem show what lies behind.
    EXPECT_EQ(at(render(Symbols::icon("checkmark.circle.fill"), QSize(20, 20), 2.0), 2.0, {7.25, 11.75}).alpha(), 0);
    EXPECT_EQ(at(render(Symbols::icon("exclamationmark.triangle.fill"), QSize(20, 20), 2.0), 2.0, {9.75, 9.75}).alpha(),
              0);
    EXPECT_TRUE(Symbols::icon("no.such.symbol").isNull());
}

// The symbols of the update notices, the offer, the Settings tabs, the
// restore sheet's empty state and the setup pages: each draws, and the filled
// ones keep their mark cut out.
TEST(Symbols, UpdateTabAndEmptyStateSymbolsDraw) {
    testApp<QApplication>();
    for (const char* name : {"xmark", "exclamationmark.circle.fill", "arrow.down.circle.fill", "gearshape", "pianokeys",
                             "waveform.path.ecg", "clock.arrow.circlepath", "arrow.triangle.2.circlepath",
                             "stethoscope", "house", "hand.tap", "info.circle", "arrow.right"}) {
        const QImage image = render(Symbols::icon(name, QColor(Qt::black)), QSize(20, 20), 2.0);
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) drawn += image.pixelColor(x, y).alpha() == 255;
        EXPECT_GT(drawn, 80) << name;
    }
    const auto clearAt = [](const char* name, QPointF point) {
        return at(render(Symbols::icon(name), QSize(20, 20), 2.0), 2.0, point).alpha() == 0;
    };
    EXPECT_TRUE(clearAt("exclamationmark.circle.fill", {10, 8}));
    EXPECT_TRUE(clearAt("arrow.down.circle.fill", {10, 9}));
    EXPECT_TRUE(clearAt("gearshape", {10, 10}));
}

}  // namespace
