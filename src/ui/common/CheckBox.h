#pragma once

#include <QCheckBox>

// A check box whose one focus mark is the application's focus ring, which
// goes round its box and its text (the style would add a box of its own
// behind the text).
class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(const QString& text = {}, QWidget* parent = nullptr);
    explicit CheckBox(QWidget* parent) : CheckBox(QString(), parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};
