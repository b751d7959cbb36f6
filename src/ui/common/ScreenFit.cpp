#include "ui/common/ScreenFit.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace ScreenFit {

namespace {

// One direction of position(): the frame's edge at `start`, `length` long, on
// an area from `first` on, `room` long.
int placed(int start, int length, int first, int room) {
    if (length >= room) return first;
    return std::clamp(start, first, first + room - length);
}

}  // namespace

QSize size(const QSize& wanted, const QRect& area, const QMargins& frame) {
    const QSize room(std::max(0, area.width() - frame.left() - frame.right()),
                     std::max(0, area.height() - frame.top() - frame.bottom()));
    return wanted.boundedTo(room);
}

QPoint position(const QRect& frame, const QRect& area) {
    return {placed(frame.x(), frame.width(), area.x(), area.width()),
            placed(frame.y(), frame.height(), area.y(), area.height())};
}

Keeper::Keeper(QWidget& window, std::function<QSize()> wanted, std::function<void(const QSize&)> take)
    : QObject(&window), window_(window), wanted_(std::move(wanted)), take_(std::move(take)) {
    window_.installEventFilter(this);
    apply();
}

void Keeper::apply() {
    if (applying_) return;
    applying_ = true;
    followScreen();
    frame_ = frame();
    const QRect area = screen_ ? screen_->availableGeometry() : QRect();
    if (!area.isEmpty()) {
        if (wanted_ && take_) take_(size(wanted_(), area, frame_));
        place(area);
    }
    applying_ = false;
}

QMargins Keeper::frame() const {
    // None until the window manager has framed the window.
    const QWindow* handle = window_.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

void Keeper::place(const QRect& area) {
    if (!window_.isVisible() || !placed_ || area.isEmpty()) return;
    const QRect shown(window_.frameGeometry().topLeft(), window_.size().grownBy(frame()));
    const QPoint corner = position(shown, area);
    if (corner != shown.topLeft()) window_.move(corner);
}

void Keeper::followScreen() {
    QScreen* screen = window_.screen();
    if (screen == screen_) return;
    if (screen_) disconnect(screen_, nullptr, this, nullptr);
    screen_ = screen;
    if (screen_) connect(screen_, &QScreen::availableGeometryChanged, this, &Keeper::apply);
}

bool Keeper::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
        // A window given no place of its own goes where the window manager
        // (or, for a dialog, Qt, over its window) puts it, and is moved only
        // from there.
        placed_ = window_.testAttribute(Qt::WA_Moved);
        apply();
        break;
    case QEvent::ScreenChangeInternal: apply(); break;
    case QEvent::Move:
        placed_ = true;
        // The window manager framed the window: the room is known anew.
        if (frame() != frame_) apply();
        break;
    case QEvent::Resize:
        if (!applying_ && screen_) place(screen_->availableGeometry());
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ScreenFit
