#include "ui/common/FocusRing.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFocusFrame>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionButton>

#include <vector>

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
    ~Ring() override { stopWatching(); }

    // Qt puts the frame in the viewport of the scroll area the control lies
    // in, which cuts the ring off where the control stands at the viewport's
    // edge (a check box at the start of a page that scrolls). While the
    // control lies wholly in view the frame stands in the window instead, so
    // that the whole ring shows; once it is partly scrolled away, the frame
    // goes back into the viewport and is cut off with it.
    void place() {
        QWidget* control = widget();
        if (control == nullptr || !control->isVisible()) return;
        QWidget* within = nullptr;
        bool inView = true;
        QWidget* below = control;
        for (QWidget* each = control->parentWidget(); each != nullptr && !each->isWindow();
             below = each, each = each->parentWidget()) {
            auto* area = qobject_cast<QAbstractScrollArea*>(each);
            if (area == nullptr || area->viewport() != below) continue;
            if (within == nullptr) within = below;
            inView = inView && below->rect().contains(QRect(control->mapTo(below, QPoint(0, 0)), control->size()));
        }
        if (within == nullptr) {
            stopWatching();
            return;
        }
        QWidget* parent = inView ? control->window() : within;
        if (parentWidget() == parent) return;
        // Told of every move of what lies between, a scroll of any area
        // included, as Qt tells it of those up to the viewport.
        if (inView) {
            watchBetween(*within->parentWidget(), *parent);
        } else {
            stopWatching();
        }
        setParent(parent);
        // Round the control, above the rest.
        setGeometry(QRect(control->mapTo(parent, QPoint(0, 0)), control->size())
                        .adjusted(-(ringWidth + gap), -(ringWidth + gap), ringWidth + gap, ringWidth + gap));
        raise();
        show();
    }

    // Stands around `control` from now on, or around nothing.
    void follow(QWidget* control) {
        if (control == widget()) return;
        stopWatching();
        setWidget(control);
        if (control != nullptr) place();
    }

    std::vector<QWidget*> watched() const {
        std::vector<QWidget*> widgets;
        if (watch_)
            for (const QPointer<QWidget>& each : watch_->widgets)
                if (each) widgets.push_back(each);
        return widgets;
    }

protected:
    // The frame hides while the control lies outside the frame's parent (not
    // yet laid out, or scrolled away); it shows again once the control is back.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool handled = QFocusFrame::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::ParentChange:
            if (widget() != nullptr && widget()->isVisible()) {
                place();
                if (isHidden() && parentWidget()->rect().intersects(geometry())) show();
            }
            break;
        default: break;
        }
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
    // Watches for the ring the widgets from `from` up to the window `upTo`,
    // beyond those Qt's frame watches itself (the control's parents up to its
    // viewport); they stop being watched when it goes, whichever of them are
    // still there.
    class Watch final : public QObject {
    public:
        Watch(Ring& ring, QWidget& from, QWidget& upTo) : QObject(&ring), ring_(ring) {
            for (QWidget* each = &from; each != nullptr && each != &upTo; each = each->parentWidget()) {
                each->installEventFilter(this);
                widgets.emplace_back(each);
            }
        }
        ~Watch() override {
            for (const QPointer<QWidget>& each : widgets)
                if (each) each->removeEventFilter(this);
        }

        std::vector<QPointer<QWidget>> widgets;

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override { return ring_.eventFilter(watched, event); }

    private:
        Ring& ring_;
    };

    void watchBetween(QWidget& from, QWidget& upTo) {
        stopWatching();
        watch_ = new Watch(*this, from, upTo);
    }
    void stopWatching() { delete watch_; }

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
    QPointer<Watch> watch_;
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
        if (frame_) static_cast<Ring*>(frame_.data())->follow(nullptr);
        return;
    }
    // The frame lives in the window of the control it surrounds; it goes
    // with that window, and a new one is made for the next.
    if (!frame_) frame_ = new Ring(focus->window());
    static_cast<Ring*>(frame_.data())->follow(focus);
}

std::vector<QWidget*> FocusRing::watched() const {
    return frame_ ? static_cast<Ring*>(frame_.data())->watched() : std::vector<QWidget*>{};
}
