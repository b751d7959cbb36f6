#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <string_view>

class QLabel;
class QPalette;
class QPushButton;
class QWidget;

// The small pieces of look the windows share: text conversion at the Qt
// boundary, the named colours, the fonts, and labels that never read markup.
namespace ViewStyle {

inline QString qtText(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// The named colours; each window maps its own tones onto them.
QColor green();
QColor orange();
QColor yellow();
QColor red();
// The palette's text colour, faded: for details and captions.
QColor secondary(const QPalette& palette);
// The palette's text colour at an opacity, for fills and hairlines.
QColor primary(const QPalette& palette, double opacity);

QFont headline(const QFont& base);
QFont callout(const QFont& base);
QFont weighted(QFont font, QFont::Weight weight);
QFont caption(const QFont& base);

// Sets both the label and the editable text colour.
void setTextColor(QWidget& widget, const QColor& color);

// A one-point line across its parent's layout in `color`, filled edge to
// edge so that it shows at any scale (a 1-point pen can fall between the
// pixels of a 1.5× screen).
QWidget* hairline(const QColor& color, QWidget* parent);

// The prominent look of a window's main button: filled with the accent
// colour, white text. The focus ring marks it when it has the focus.
void prominent(QPushButton& button);

// A label for any text: shown as written, never as markup.
QLabel* plainLabel(QWidget* parent = nullptr, bool wrap = false);
// A plain-text label in the caption font and the secondary colour.
QLabel* captionLabel(const QString& text, QWidget* parent, bool wrap = true);

}  // namespace ViewStyle
