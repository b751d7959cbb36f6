#pragma once

#include <QColor>
#include <QIcon>
#include <QSizeF>

#include <optional>
#include <string_view>

class QPainter;
class QPainterPath;

// Symbols drawn in code and keyed by their names ("checkmark.circle.fill",
// "circle", …), and the one icon engine that draws them and the menu-bar
// glyph at any size and scale.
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

}  // namespace Symbols
