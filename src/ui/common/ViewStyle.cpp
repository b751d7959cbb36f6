#include "ui/common/ViewStyle.h"

#include "ui/common/Accessibility.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>

namespace ViewStyle {

QColor green() { return QColor(0x34, 0xC7, 0x59); }
QColor orange() { return QColor(0xFF, 0x95, 0x00); }
QColor yellow() { return QColor(0xFF, 0xCC, 0x00); }
QColor red() { return QColor(0xFF, 0x3B, 0x30); }
QColor secondary(const QPalette& palette) { return primary(palette, 0.55); }

QColor primary(const QPalette& palette, double opacity) {
    QColor text = palette.color(QPalette::WindowText);
    text.setAlphaF(static_cast<float>(opacity));
    return text;
}

QFont headline(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 13.0 / 12.0);
    font.setWeight(QFont::Bold);
    return font;
}

QFont callout(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 11.0 / 12.0);
    return font;
}

QFont weighted(QFont font, QFont::Weight weight) {
    font.setWeight(weight);
    return font;
}

QFont caption(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 10.0 / 12.0);
    return font;
}

void setTextColor(QWidget& widget, const QColor& color) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget.setPalette(palette);
}

QWidget* hairline(const QColor& color, QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, color);
    line->setPalette(palette);
    Accessibility::decorative(*line);
    return line;
}

void prominent(QPushButton& button) {
    const QColor fill = button.palette().color(QPalette::Highlight);
    QColor faded = fill;
    faded.setAlphaF(0.4f);
    // No outline of the style's own: it would be a dark dotted line on the fill.
    button.setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: white; border: none; border-radius: 5px;"
                       " padding: 4px 14px; outline: none; }"
                       "QPushButton:pressed { background-color: %2; }"
                       "QPushButton:disabled { background-color: %3; color: rgba(255, 255, 255, 0.85); }")
            .arg(fill.name(), fill.darker(125).name(), faded.name(QColor::HexArgb)));
}

QLabel* plainLabel(QWidget* parent, bool wrap) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

QLabel* captionLabel(const QString& text, QWidget* parent, bool wrap) {
    auto* label = plainLabel(parent, wrap);
    label->setText(text);
    label->setFont(caption(label->font()));
    setTextColor(*label, secondary(label->palette()));
    return label;
}

}  // namespace ViewStyle
