#include "ui/update/UpdateStyle.h"

#include "ui/common/Accessibility.h"
#include "ui/common/Symbols.h"
#include "ui/common/ViewStyle.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace UpdateStyle {

QColor color(UpdateViewModel::Tone tone, const QPalette& palette) {
    using Tone = UpdateViewModel::Tone;
    switch (tone) {
    case Tone::green: return ViewStyle::green();
    case Tone::orange: return ViewStyle::orange();
    case Tone::red: return ViewStyle::red();
    case Tone::secondary: return ViewStyle::secondary(palette);
    case Tone::accent: return palette.color(QPalette::Highlight);
    }
    return palette.color(QPalette::WindowText);
}

QLabel* caption(QWidget* parent, UpdateViewModel::Tone tone) {
    auto* label = ViewStyle::plainLabel(parent, true);
    label->setFont(ViewStyle::caption(label->font()));
    ViewStyle::setTextColor(*label, color(tone, label->palette()));
    return label;
}

QLabel* symbol(std::string_view name, const QColor& color, int side, const QString& meaning, QWidget* parent) {
    auto* label = ViewStyle::plainLabel(parent);
    label->setPixmap(Symbols::icon(name, color).pixmap(QSize(side, side), label->devicePixelRatioF()));
    label->setFixedSize(side, side);
    if (meaning.isEmpty()) {
        Accessibility::decorative(*label);
    } else {
        label->setAccessibleName(meaning);
    }
    return label;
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

}  // namespace UpdateStyle
