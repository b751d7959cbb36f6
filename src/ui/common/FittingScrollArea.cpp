#include "ui/common/FittingScrollArea.h"

#include "ui/common/Focus.h"
#include "ui/common/ScrollToFocus.h"

#include <QEvent>
#include <QScrollBar>

#include <algorithm>

FittingScrollArea::FittingScrollArea(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWidgetResizable(true);
    // It grows to its height for its width and no further: what is left over
    // in a column goes to the column's own stretch.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Drawn on whatever it stands on.
    setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(false);
    setWidget(content);
    content->setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    ScrollToFocus::follow(*this);
}

void FittingScrollArea::scrollByKeyboard(const QString& name) {
    setAccessibleName(name);
    keyboard_ = true;
    showScrollBarOnlyWhenCut();
}

void FittingScrollArea::setLimit(int limit) {
    if (limit == limit_) return;
    limit_ = limit;
    setMaximumHeight(limit);
    updateGeometry();
}

int FittingScrollArea::contentHeightForWidth(int width) const {
    const int frame = 2 * frameWidth();
    const QWidget* content = widget();
    if (!content) return frame;
    const int inner = std::max(0, width - frame);
    const int height = content->hasHeightForWidth() ? content->heightForWidth(inner) : content->sizeHint().height();
    return std::max(height, content->minimumHeight()) + frame;
}

int FittingScrollArea::heightForWidth(int width) const { return std::min(limit_, contentHeightForWidth(width)); }

QSize FittingScrollArea::sizeHint() const {
    const int width = this->width() > 0 ? this->width() : QScrollArea::sizeHint().width();
    return {QScrollArea::sizeHint().width(), heightForWidth(width)};
}

// As short as it can be: a layout that knows its height for its width asks
// for that, and only a cramped window takes it below.
QSize FittingScrollArea::minimumSizeHint() const { return {QScrollArea::minimumSizeHint().width(), 0}; }

void FittingScrollArea::showScrollBarOnlyWhenCut() {
    // Qt decides on the bar with the content measured at the width the bar
    // leaves: content that fits only without the bar would keep it for good.
    const bool fits = contentHeightForWidth(width()) <= height();
    setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    if (!keyboard_) return;
    const Qt::FocusPolicy policy = fits ? Qt::NoFocus : Qt::StrongFocus;
    if (policy == focusPolicy()) return;
    setFocusPolicy(policy);
    if (fits) {
        // No stop any more: the focus goes on to the first control in it, or after it.
        if (hasFocus()) focusNextChild();
    } else {
        // A stop now: Tab reaches it where it reads, before what it holds.
        Focus::tabAsRead(*this);
    }
}

void FittingScrollArea::resizeEvent(QResizeEvent* event) {
    showScrollBarOnlyWhenCut();
    QScrollArea::resizeEvent(event);
}

bool FittingScrollArea::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) showScrollBarOnlyWhenCut();
    const bool handled = QScrollArea::event(event);
    // The content's size changed (a row came or went, a text rewrapped): the
    // area's own height follows, and with it the layout it stands in.
    if (event->type() == QEvent::LayoutRequest) updateGeometry();
    return handled;
}
