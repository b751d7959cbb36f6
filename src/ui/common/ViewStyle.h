#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>
#include <string_view>

class QLabel;
class QPalette;
class QPushButton;
class QWidget;

// The small pieces of look the windows share: text conversion at the Qt
// boundary, the named colours, the fonts, and labels that never read markup.
//
// Every colour that depends on the desktop's scheme is worked out from a
// palette, and a widget given one works it out again whenever the palette
// it inherits changes, so that a scheme changed while the application runs
// is followed.
namespace ViewStyle {

inline QString qtText(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A colour worked out from a palette.
using Colour = std::function<QColor(const QPalette&)>;
// A colour that is the same in every palette.
inline Colour fixed(QColor colour) {
    return [colour](const QPalette&) { return colour; };
}

// The named colours; each window maps its own tones onto them. As they are
// they tint fills and cards; a text or a symbol that says a state takes them
// through stateText() and stateMark().
QColor green();
QColor orange();
QColor yellow();
QColor red();

// The palette's text colour, faded: for details and captions.
QColor secondary(const QPalette& palette);
// The palette's text colour at an opacity, for fills and hairlines.
QColor primary(const QPalette& palette, double opacity);
QColor window(const QPalette& palette);

// A named colour as the text of a state (a result, "Installed", an error) on
// `behind`: in its own hue, at least 4.5:1 from what lies behind it, as a
// text must be; a colour that stands so far already (on a dark window) is
// kept as it is.
QColor stateText(const QColor& named, const QColor& behind);
// As a symbol or a mark that says a state (a dot, a check mark, a warning
// triangle): at least 3:1.
QColor stateMark(const QColor& named, const QColor& behind);
// Both on what `behind` works out, the window unless given.
Colour stateText(QColor named, Colour behind = &window);
Colour stateMark(QColor named, Colour behind = &window);
// What a box shows where `fill`, a colour with its alpha, is laid over the
// window: what stands in the box lies on that.
QColor boxed(const QPalette& palette, const QColor& fill);
// What a group box (a titled section of a form) shows inside its frame, as
// the application's style draws it on the window: a shade of its own.
QColor groupBox(const QPalette& palette);

// The accent (the palette's selection colour) for symbols and marks: moved
// to stand at least 3:1 from `behind`, where it doesn't already.
QColor accent(const QPalette& palette, const QColor& behind);
// The accent on the window.
QColor accent(const QPalette& palette);
// The palette's link colour, moved to stand at least 4.5:1 from `behind`,
// as a text must.
QColor link(const QPalette& palette, const QColor& behind);

// A card tinted with the accent: its fill and its edge stand apart from the
// window at least as far as they do in a light scheme, where the accent at
// 10 % and 30 % does it; a dark scheme takes more of the accent.
struct TintedCard {
    QColor fill;
    QColor edge;
};
TintedCard tintedCard(const QPalette& palette);

// The prominent look of a window's main button: filled with the accent,
// white text. Disabled, the fill fades and the text stands from it no
// further than a disabled button's text does in the palette (or 2:1), so
// that it never reads as the more active of the two.
struct ProminentLook {
    QColor fill;
    QColor pressed;
    QColor text;
    QColor disabledFill;
    QColor disabledText;
};
ProminentLook prominentLook(const QPalette& palette);

QFont headline(const QFont& base);
QFont callout(const QFont& base);
QFont weighted(QFont font, QFont::Weight weight);
QFont caption(const QFont& base);

// The palette `widget` inherits: its parent's, or the application's for a window.
QPalette inheritedPalette(const QWidget& widget);

// Runs `apply` now, and again whenever the palette `widget` inherits changes.
void followPalette(QWidget& widget, std::function<void()> apply);

// Sets both the label and the editable text colour.
void setTextColor(QWidget& widget, const QColor& color);
// The same, worked out from the palette the widget inherits, now and on
// every change of it. A later call replaces the colour.
void setTextColor(QWidget& widget, Colour color);

// A one-point line across its parent's layout in the text colour at
// `opacity`, filled edge to edge so that it shows at any scale (a 1-point
// pen can fall between the pixels of a 1.5× screen).
QWidget* hairline(double opacity, QWidget* parent);

// Gives `button` the prominent look. The focus ring marks it when it has
// the focus.
void prominent(QPushButton& button);

// A label for any text: shown as written, never as markup.
QLabel* plainLabel(QWidget* parent = nullptr, bool wrap = false);
// A plain-text label in the caption font and the secondary colour.
QLabel* captionLabel(const QString& text, QWidget* parent, bool wrap = true);

}  // namespace ViewStyle
