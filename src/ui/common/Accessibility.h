#pragma once

#include <QString>

#include <string_view>

class QWidget;

// What assistive technologies (screen readers, automation tools) learn from
// images that carry state: a colour or a shape that means something gets a
// name in words. Decorative images are not presented at all.
namespace Accessibility {

// The state a symbol shows, in words ("Done", "Warning", …); empty for a
// symbol that is only decoration.
std::string_view symbolMeaning(std::string_view symbol);

// Names `image`, a widget that only paints (a coloured dot), by what it
// shows, and presents it to assistive technologies as an image rather than
// as an empty pane.
void nameImage(QWidget& image, const QString& meaning);

// Leaves `decoration` (a symbol beside the text it only repeats, an
// ornament) out of what assistive technologies present.
void decorative(QWidget& decoration);

// Assistive technologies read a view's widgets in the order they were made,
// not where they stand, and Tab walks them in that order too. Puts the
// children of `root`, and theirs all the way down, in the order of their
// layouts (as they read on screen), and Tab's order in the window of `root`
// with them, so that widgets made later (rows, cards) are read and reached
// where they show.
void readAsLaidOut(QWidget& root);

}  // namespace Accessibility
