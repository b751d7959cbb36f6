#pragma once

#include "ui/common/Symbols.h"
#include "ui/common/ViewStyle.h"
#include "ui/update/UpdateViewModel.h"

#include <QColor>
#include <QString>

#include <string_view>

class QLabel;
class QPalette;
class QPushButton;
class QWidget;

// The update views' look, on top of the windows' shared one.
namespace UpdateStyle {

// A tone as a text on what `behind` works out (the window unless given):
// green, orange and red stand out from it as the text of a state must.
ViewStyle::Colour colour(UpdateViewModel::Tone tone, ViewStyle::Colour behind = &ViewStyle::window);
// The same as a symbol or a mark.
ViewStyle::Colour markColour(UpdateViewModel::Tone tone, ViewStyle::Colour behind = &ViewStyle::window);
// A plain-text caption in `tone`, free to wrap, on `behind`.
QLabel* caption(QWidget* parent, UpdateViewModel::Tone tone = UpdateViewModel::Tone::secondary,
                ViewStyle::Colour behind = &ViewStyle::window);
// A symbol; its accessible name says what the symbol means. Without a
// meaning it is a decoration, passed over by assistive technologies.
SymbolView* symbol(std::string_view name, ViewStyle::Colour colour, int side, const QString& meaning, QWidget* parent);
// A button of the small control size.
QPushButton* smallButton(const QString& title, QWidget* parent);
// A rounded card (corner radius 10) filled in `fill`, optionally outlined.
void paintCard(QWidget& widget, const QColor& fill, const QColor* border = nullptr);
// What the compact offer's card is filled with: the accent tint.
QColor offerCardFill(const QPalette& palette);

}  // namespace UpdateStyle
