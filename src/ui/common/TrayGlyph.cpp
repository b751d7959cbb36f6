#include "ui/common/TrayGlyph.h"

#include "ui/common/BridgeGlyph.h"
#include "ui/common/Contrast.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPen>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {

QColor opaque(QColor colour) {
    colour = colour.toRgb();
    colour.setAlpha(255);
    return colour;
}

// The rim takes this much of the design box on each side of a shape's edge:
// enough to show at tray sizes, little enough to leave the gaps between the
// waves open.
constexpr double rimWidth = 0.75;

class TrayEngine final : public Symbols::PaintedEngine {
public:
    TrayEngine(const Symbols::Art& art, const TrayGlyph::Ink& ink)
        : art_(art), ink_(ink), outline_(ink.rim ? Symbols::outline(art) : QPainterPath()) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        painter->save();
        fitInto(*painter, rect, art_.box);
        if (ink_.rim) {
            // Under the ink, so only its outer half shows.
            QPen pen(*ink_.rim, 2 * rimWidth);
            pen.setJoinStyle(Qt::RoundJoin);
            painter->setPen(pen);
            painter->setBrush(*ink_.rim);
            painter->drawPath(outline_);
        }
        art_.draw(*painter, ink_.colour);
        painter->restore();
    }

    QIconEngine* clone() const override { return new TrayEngine(*this); }
    QString key() const override { return QStringLiteral("OstrelTrayGlyph"); }

private:
    Symbols::Art art_;
    TrayGlyph::Ink ink_;
    QPainterPath outline_;
};

QString number(double value) {
    QString text = QString::number(value, 'f', 3);
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

}  // namespace

namespace TrayGlyph {

Ink ink(const Tray& tray, const QPalette& palette) {
    const QColor text = opaque(palette.color(QPalette::Active, QPalette::WindowText));
    const QColor window = opaque(palette.color(QPalette::Active, QPalette::Window));
    if (tray.background) {
        const QColor behind = opaque(*tray.background);
        // A tray may announce a colour that its own background leaves
        // unreadable (a theme's text colour on a panel coloured apart).
        if (tray.foreground && Contrast::ratio(opaque(*tray.foreground), behind) >= minimumContrast)
            return {opaque(*tray.foreground), std::nullopt};
        const QColor base = Contrast::ratio(text, behind) >= Contrast::ratio(window, behind) ? text : window;
        return {Contrast::standingOut(base, behind, minimumContrast), std::nullopt};
    }
    if (tray.foreground) return {opaque(*tray.foreground), std::nullopt};
    // Ink and rim at least 9:1 apart: whatever the background, it stands
    // 3:1 from one of them (it lies beyond both, or between them, where the
    // two ratios multiply to at least 9).
    return {text, Contrast::standingOut(window, text, minimumContrast * minimumContrast)};
}

std::optional<QColor> background(const QImage& behind, const QImage& drawn) {
    if (behind.isNull() || behind.size() != drawn.size()) return std::nullopt;
    const QImage screen = behind.convertToFormat(QImage::Format_RGB32);
    const QImage icon = drawn.convertToFormat(QImage::Format_ARGB32);
    double red = 0, green = 0, blue = 0;
    long clear = 0;
    for (int y = 0; y < screen.height(); ++y) {
        for (int x = 0; x < screen.width(); ++x) {
            if (qAlpha(icon.pixel(x, y)) != 0) continue;
            const QRgb pixel = screen.pixel(x, y);
            red += qRed(pixel);
            green += qGreen(pixel);
            blue += qBlue(pixel);
            ++clear;
        }
    }
    // A glyph leaves most of its square clear; a quarter or less would be
    // too few pixels, too close to the ink, to speak for the tray.
    if (clear * 4 <= static_cast<long>(screen.width()) * screen.height()) return std::nullopt;
    const auto mean = [clear](double sum) { return static_cast<int>(std::lround(sum / clear)); };
    return QColor(mean(red), mean(green), mean(blue));
}

Symbols::Art plainArt() { return BridgeGlyph::art; }

Symbols::Art warningArt() { return *Symbols::art("exclamationmark.triangle.fill"); }

QString file(const QString& name) { return QStringLiteral("hicolor/scalable/apps/") + name + QStringLiteral(".svg"); }

QIcon icon(const Symbols::Art& art, const Ink& ink) { return QIcon(new TrayEngine(art, ink)); }

QString svg(const QPainterPath& outline, QSizeF box) {
    QString data;
    for (int i = 0; i < outline.elementCount(); ++i) {
        const QPainterPath::Element element = outline.elementAt(i);
        if (!data.isEmpty()) data += QLatin1Char(' ');
        switch (element.type) {
        case QPainterPath::MoveToElement: data += QLatin1Char('M'); break;
        case QPainterPath::LineToElement: data += QLatin1Char('L'); break;
        case QPainterPath::CurveToElement: data += QLatin1Char('C'); break;
        case QPainterPath::CurveToDataElement: break;
        }
        data += number(element.x) + QLatin1Char(' ') + number(element.y);
    }
    const QString rule = outline.fillRule() == Qt::OddEvenFill ? QStringLiteral("evenodd") : QStringLiteral("nonzero");
    // The mask reaches past the edge on every side.
    const QString area = QStringLiteral("M-2 -2H%1V%2H-2Z").arg(number(box.width() + 2), number(box.height() + 2));
    return QStringLiteral(
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\">\n"
               "<style id=\"current-color-scheme\" type=\"text/css\">"
               ".ColorScheme-Text { color:%3; } .ColorScheme-Background { color:%4; }</style>\n"
               "<defs><mask id=\"edge\" maskUnits=\"userSpaceOnUse\" x=\"-2\" y=\"-2\" width=\"%5\" height=\"%6\">"
               "<path fill=\"#000000\" d=\"%7\"/>"
               "<path fill=\"#ffffff\" style=\"mix-blend-mode:difference\" d=\"%7\"/></mask></defs>\n"
               "<path class=\"ColorScheme-Background\" mask=\"url(#edge)\" "
               "style=\"fill:currentColor;stroke:currentColor;stroke-width:%8;stroke-linejoin:round\" "
               "fill-rule=\"%9\" d=\"%10\"/>\n"
               "<path class=\"ColorScheme-Text\" style=\"fill:currentColor\" fill-rule=\"%9\" d=\"%10\"/>\n"
               "</svg>\n")
        .arg(number(box.width()), number(box.height()), symbolicInk.name(), symbolicEdge.name(),
             number(box.width() + 4), number(box.height() + 4), area, number(2 * rimWidth), rule, data);
}

}  // namespace TrayGlyph
