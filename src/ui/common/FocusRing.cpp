#include "ui/common/FocusRing.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFocusFrame>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionButton>

namespace {

constexpr int ringWidth = 2;
constexpr int gap = 1;
constexpr double radius = 5;

// Where the frame stands: around the control by the ring and its gap, above
// it, unmasked (the ring is drawn with smooth corners, the rest left clear).
class RingStyle final : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        if (metric == PM_FocusFrameHMargin || metric == PM_FocusFrameVMargin) return ringWidth + gap;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_FocusFrame_AboveWidget) return 1;
        if (hint == SH_FocusFrame_Mask) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

class Ring final : public QFocusFrame {
public:
    explicit Ring(QWidget* parent) : QFocusFrame(parent), style_(new RingStyle) {
        style_->setParent(this);
        setStyle(style_);
    }

protected:
    // The frame hides while the control lies outside the frame's parent (not
    // yet laid out, or scrolled away); it shows again once the control is back.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool handled = QFocusFrame::eventFilter(watched, event);
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && widget() != nullptr &&
            widget()->isVisible() && isHidden() && parentWidget()->rect().intersects(geometry()))
            show();
        return handled;
    }

    void paintEvent(QPaintEvent*) override {
        if (widget() == nullptr) return;
        // The accent, darkened on a light window and lightened on a dark one,
        // so that it stands out from the window as much as from an accent fill.
        const QColor accent = palette().color(QPalette::Highlight);
        const bool lightWindow = palette().color(QPalette::Window).lightnessF() > 0.5;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(lightWindow ? accent.darker(130) : accent.lighter(140), ringWidth));
        painter.setBrush(Qt::NoBrush);
        const double inset = ringWidth / 2.0;
        painter.drawRoundedRect(QRectF(ringed()).adjusted(inset, inset, -inset, -inset), radius, radius);
    }

private:
    // What the ring goes round, in the frame: the whole control, but for a
    // check box, which a layout may stretch across its row, its box and its
    // text as the style draws them.
    QRect ringed() const {
        auto* box = qobject_cast<QCheckBox*>(widget());
        if (box == nullptr) return rect();
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        option.icon = box->icon();
        option.iconSize = box->iconSize();
        const QRect marked = (box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box) |
                              box->style()->subElementRect(QStyle::SE_CheckBoxFocusRect, &option, box)) &
                             box->rect();
        const int margin = ringWidth + gap;
        return QRect(box->mapTo(this->window(), marked.topLeft()) - mapTo(this->window(), QPoint(0, 0)), marked.size())
                   .adjusted(-margin, -margin, margin, margin) &
               rect();
    }

    QStyle* style_;
};

}  // namespace

FocusRing::FocusRing(QObject* parent) : QObject(parent) {
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
    follow(QApplication::focusWidget());
}

FocusRing::~FocusRing() { delete frame_; }

QWidget* FocusRing::control() const { return frame_ ? frame_->widget() : nullptr; }

void FocusRing::follow(QWidget* focus) {
    if (focus == nullptr || focus->isWindow()) {
        if (frame_) frame_->setWidget(nullptr);
        return;
    }
    // The frame lives in the window of the control it surrounds; it goes
    // with that window, and a new one is made for the next.
    if (!frame_) frame_ = new Ring(focus->window());
    frame_->setWidget(focus);
}
