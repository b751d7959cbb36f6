#pragma once

#include <QPushButton>

// A push button that keeps the keyboard while the work it started runs.
// Busy, it looks and reads as disabled and ignores presses, yet keeps the
// focus: a second Space finds nothing to do here, rather than landing on
// whichever control Qt would have passed the focus to. Not busy, it is an
// ordinary button. Act on activated(), which only a press while not busy
// sends; clicked() still comes for every click.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    explicit BusyButton(const QString& text, QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return busy_; }

Q_SIGNALS:
    void activated();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool busy_ = false;
};
