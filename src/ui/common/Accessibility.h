#pragma once

#include <QString>

#include <string_view>

class QWidget;

// What assistive technologies (screen readers, automation tools) learn from
// images that carry state, and what they are told when something appears: a
// colour or a shape that means something gets a name in words, decorative
// images and symbols that only repeat the words beside them are not
// presented at all, and a sentence that reports an outcome is spoken as it
// appears.
namespace Accessibility {

// The state a symbol shows, in words ("Done", "Warning", …); empty for a
// symbol that is only decoration.
std::string_view symbolMeaning(std::string_view symbol);

// Names `image`, a widget that only paints (a coloured dot), by what it
// shows, and presents it to assistive technologies as an image rather than
// as an empty pane. An empty meaning leaves it out, as decorative() does:
// the words beside it say it all. It may be named anew later.
void nameImage(QWidget& image, const QString& meaning);

// Leaves `decoration` (a symbol beside the text it only repeats, an
// ornament) out of what assistive technologies present.
void decorative(QWidget& decoration);

// Presents `group` as a group named `name`: moving the focus into it, a
// screen reader says the name once before the control (a setup step).
void group(QWidget& group, const QString& name);

// Leaves `container` (a stack of pages) out of what is presented, but for
// what it holds: a screen reader passes over it as mere layout.
void layoutOnly(QWidget& container);

// Presents `text` once, as a notification, when it appears in the window of
// `from`: a screen reader speaks it without the focus moving. Said only while
// that window is the one the user works in (an inactive window's outcome is
// read where it shows when the user gets there), and never again when the
// window is shown anew. It shows once the event loop is back. A dialog's
// (a sheet's) is made by the window the dialog belongs to.
void announce(QWidget& from, const QString& text);

// Assistive technologies read a view's widgets in the order they were made,
// not where they stand, and Tab walks them in that order too. Puts the
// children of `root`, and theirs all the way down, in the order of their
// layouts (as they read on screen), and Tab's order in the window of `root`
// with them, so that widgets made later (rows, cards) are read and reached
// where they show.
void readAsLaidOut(QWidget& root);

}  // namespace Accessibility
