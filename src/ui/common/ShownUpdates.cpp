#include "ui/common/ShownUpdates.h"

#include "ui/common/Focus.h"

#include <QEvent>
#include <QWidget>

ShownUpdates::ShownUpdates(QWidget& view, std::function<void()> apply)
    : QObject(&view), view_(view), apply_(std::move(apply)) {}

void ShownUpdates::changed() {
    // The window, not the view: a view that hides itself when it has nothing
    // to show (a banner) must still learn when it has something again.
    QWidget* window = view_.window();
    if (window->isVisible()) {
        stopWaiting();
        apply();
        return;
    }
    if (waitingOn_ == window) return;
    stopWaiting();
    waitingOn_ = window;
    // The window's own show event comes after its children are visible and
    // before it reaches the screen: the view is current when it appears.
    window->installEventFilter(this);
}

void ShownUpdates::catchUp() {
    if (!pending()) return;
    stopWaiting();
    apply();
}

void ShownUpdates::apply() {
    // A control the change rebuilds or takes away passes the focus on.
    const Focus::Keeper keeper(view_);
    apply_();
}

void ShownUpdates::catchUpWithin(QWidget& window) {
    for (ShownUpdates* updates : window.findChildren<ShownUpdates*>()) updates->catchUp();
}

bool ShownUpdates::eventFilter(QObject* watched, QEvent* event) {
    if (watched == waitingOn_ && event->type() == QEvent::Show) catchUp();
    return QObject::eventFilter(watched, event);
}

void ShownUpdates::stopWaiting() {
    if (waitingOn_) waitingOn_->removeEventFilter(this);
    waitingOn_.clear();
}
