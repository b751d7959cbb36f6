#pragma once

#include "ui/common/ViewStyle.h"

#include <QColor>
#include <QIcon>
#include <QIconEngine>
#include <QSizeF>
#include <QWidget>

#include <optional>
#include <string>
#include <string_view>

class QPainter;
class QPainterPath;

// Symbols drawn in code and keyed by their names ("checkmark.circle.fill",
// "circle", …), and icons that draw them at any size and scale.
namespace Symbols {

// A drawing in a design box of its own size, made in one colour.
struct Art {
    QSizeF box;
    void (*draw)(QPainter& painter, const QColor& color);
};

// An icon that draws `art` scaled into the requested size. Without a colour it
// takes the palette's text colour when it is painted (the template look:
// only the shape counts, the surroundings give the colour).
QIcon icon(const Art& art, std::optional<QColor> color = std::nullopt);

// The symbol of that name; a null icon for a name this table doesn't know.
QIcon icon(std::string_view name, std::optional<QColor> color = std::nullopt);

// The art of that name; nothing for a name this table doesn't know.
std::optional<Art> art(std::string_view name);

// Everything `art` inks, as one filled path in its design box: its fills,
// and its strokes turned into the areas they cover. Recorded from the very
// drawing, so that a copy of the shapes made from it (a vector file) can't
// drift from what is painted.
QPainterPath outline(const Art& art);

// An icon engine that draws at any size: its pixmaps, at any scale, are
// what its paint() draws into them.
class PaintedEngine : public QIconEngine {
public:
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    // `size` counts device pixels (QIcon has already multiplied it by `scale`).
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;

protected:
    // Makes `painter` draw a design `box` scaled into `rect`, centred, its
    // proportions kept, smoothly.
    static void fitInto(QPainter& painter, const QRect& rect, const QSizeF& box);
};

}  // namespace Symbols

// A symbol shown in a widget of `side` × `side`, painted in a colour worked
// out from its palette each time it paints, so that it follows the scheme.
// What it tells assistive technologies is the caller's to say
// (Accessibility::nameImage, or Accessibility::decorative).
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(std::string_view name, ViewStyle::Colour colour, int side, QWidget* parent = nullptr);
    void setSymbol(std::string_view name, ViewStyle::Colour colour);
    const std::string& name() const { return name_; }
    // The colour it paints in now.
    QColor colour() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string name_;
    ViewStyle::Colour colour_;
};

// A filled circle of `side`, centred in a widget `height` high (a text line's,
// so that it stands by the line), in a colour worked out from its palette.
class Dot : public QWidget {
    Q_OBJECT
public:
    Dot(int side, int height, QWidget* parent = nullptr);
    void setColour(ViewStyle::Colour colour);
    QColor colour() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int side_;
    ViewStyle::Colour colour_;
};
