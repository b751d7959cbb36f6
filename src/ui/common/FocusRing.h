#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class QFocusFrame;
class QWidget;

// A clearly visible ring around whichever control has the keyboard focus,
// in every window of the application, from the moment it has it, however it
// got it: two points of the accent colour, a point away from the control,
// so that it stands out from the control's own colours (an accent-filled
// button, a flat button that draws nothing of its own, a text area) and from
// the window around it. The style's own marks show only after a Tab press,
// and on some controls not at all.
class FocusRing : public QObject {
    Q_OBJECT
public:
    explicit FocusRing(QObject* parent = nullptr);
    ~FocusRing() override;

    // The control the ring stands around now; none while the application
    // has no focus.
    QWidget* control() const;
    // The widgets it follows the moves of, beyond the control and those Qt's
    // focus frame follows: those between the control and the window while
    // the ring stands in the window over a scrolled view. Only the present
    // control's: the ring leaves the ones it watched before alone.
    std::vector<QWidget*> watched() const;

private:
    void follow(QWidget* focus);

    QPointer<QFocusFrame> frame_;
};
