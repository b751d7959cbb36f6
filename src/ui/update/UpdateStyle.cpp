#include "ui/update/UpdateStyle.h"

#include "ui/common/Accessibility.h"
#include "ui/common/Symbols.h"
#include "ui/common/ViewStyle.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace UpdateStyle {

namespace {

// The tone as a text, or as a symbol or a mark, on `behind`.
QColor color(UpdateViewModel::Tone tone, const QPalette& palette, const QColor& behind, bool mark) {
    using Tone = UpdateViewModel::Tone;
    const auto state = [&behind, mark](const QColor& named) {
        return mark ? ViewStyle::stateMark(named, behind) : ViewStyle::stateText(named, behind);
    };
    switch (tone) {
    case Tone::green: return state(ViewStyle::green());
    case Tone::orange: return state(ViewStyle::orange());
    case Tone::red: return state(ViewStyle::red());
    case Tone::secondary: return ViewStyle::secondary(palette);
    case Tone::accent: return ViewStyle::accent(palette, behind);
    }
    return palette.color(QPalette::WindowText);
}

}  // namespace

ViewStyle::Colour colour(UpdateViewModel::Tone tone, ViewStyle::Colour behind) {
    return [tone, behind = std::move(behind)](const QPalette& palette) {
        return color(tone, palette, behind(palette), false);
    };
}

ViewStyle::Colour markColour(UpdateViewModel::Tone tone, ViewStyle::Colour behind) {
    return [tone, behind = std::move(behind)](const QPalette& palette) {
        return color(tone, palette, behind(palette), true);
    };
}

QLabel* caption(QWidget* parent, UpdateViewModel::Tone tone, ViewStyle::Colour behind) {
    auto* label = ViewStyle::plainLabel(parent, true);
    label->setFont(ViewStyle::caption(label->font()));
    ViewStyle::setTextColor(*label, colour(tone, std::move(behind)));
    return label;
}

SymbolView* symbol(std::string_view name, ViewStyle::Colour colour, int side, const QString& meaning, QWidget* parent) {
    auto* view = new SymbolView(name, std::move(colour), side, parent);
    if (meaning.isEmpty()) {
        Accessibility::decorative(*view);
    } else {
        Accessibility::nameImage(*view, meaning);
    }
    return view;
}

QPushButton* smallButton(const QString& title, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setFont(ViewStyle::callout(button->font()));
    return button;
}

void paintCard(QWidget& widget, const QColor& fill, const QColor* border) {
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border is drawn inside the edge.
    QPainterPath path;
    path.addRoundedRect(QRectF(widget.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    painter.fillPath(path, fill);
    if (border) painter.strokePath(path, QPen(*border, 1));
}

QColor offerCardFill(const QPalette& palette) { return ViewStyle::tintedCard(palette).fill; }

}  // namespace UpdateStyle
