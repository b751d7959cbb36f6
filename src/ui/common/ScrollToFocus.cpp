#include "ui/common/ScrollToFocus.h"

#include <QApplication>
#include <QScrollArea>

namespace ScrollToFocus {

namespace {

// Room shown around the control, as Qt's own scroll area leaves when Tab
// moves within it.
constexpr int margin = 50;

}  // namespace

void follow(QScrollArea& area) {
    QObject* const watched = &area;
    QObject::connect(qApp, &QApplication::focusChanged, watched, [watched](QWidget*, QWidget* now) {
        // A window that closes with the focus inside the area clears the
        // focus from ~QWidget, when the area is a scroll area no more.
        auto* scrolled = qobject_cast<QScrollArea*>(watched);
        if (scrolled == nullptr) return;
        QWidget* content = scrolled->widget();
        if (now == nullptr || content == nullptr || !content->isAncestorOf(now)) return;
        if (QGuiApplication::mouseButtons() != Qt::NoButton) return;
        // The whole control as far as it fits, not only a text field's
        // cursor, which is what Qt shows of a text field.
        const QRect control(now->mapTo(content, QPoint(0, 0)), now->size());
        scrolled->ensureVisible(control.center().x(), control.center().y(), control.width() / 2 + margin,
                                control.height() / 2 + margin);
    });
}

}  // namespace ScrollToFocus
