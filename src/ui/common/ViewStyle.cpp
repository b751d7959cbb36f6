#include "ui/common/ViewStyle.h"

#include <QLabel>
#include <QPalette>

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
    return line;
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
