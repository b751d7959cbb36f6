#pragma once

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

// Ways a user drives a control without the pointer: the keyboard, and an
// assistive technology working through the control's accessible actions.

// Presses and releases `key` on `widget`, as the keyboard does when the
// widget has the focus.
inline void pressKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(widget, &release);
}

// Runs the accessible action `action` of `widget`, as a screen reader or an
// automation tool does.
inline void accessibleAction(QWidget* widget, const QString& action) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    ASSERT_NE(accessible, nullptr);
    QAccessibleActionInterface* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(action)) << action.toStdString();
    actions->doAction(action);
}

// The three ways a check box changes at the user's hand.
enum class Way { click, space, accessibleToggle };

inline const char* wayName(Way way) {
    switch (way) {
    case Way::click: return "click";
    case Way::space: return "Space";
    case Way::accessibleToggle: return "accessible toggle";
    }
    return "?";
}

inline void drive(QWidget* box, Way way) {
    switch (way) {
    case Way::click: qobject_cast<QAbstractButton*>(box)->click(); break;
    case Way::space: pressKey(box, Qt::Key_Space); break;
    case Way::accessibleToggle: accessibleAction(box, QAccessibleActionInterface::toggleAction()); break;
    }
}

// What an assistive technology learns of every image shown in `window`, in
// the order of its accessible tree: the image's name, else its description
// (empty for an image that is only decoration).
inline std::vector<std::string> shownImageNames(QWidget& window) {
    std::vector<std::string> names;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (node->state().invisible) return;
        if (node->role() == QAccessible::Graphic) {
            QString name = node->text(QAccessible::Name);
            if (name.isEmpty()) name = node->text(QAccessible::Description);
            names.push_back(name.toStdString());
        }
        for (int i = 0; i < node->childCount(); ++i)
            if (QAccessibleInterface* child = node->child(i)) walk(child);
    };
    walk(QAccessible::queryAccessibleInterface(&window));
    return names;
}

// The notifications `window` presents now: what a screen reader speaks as
// each of them shows.
inline std::vector<std::string> shownNotifications(QWidget& window) {
    std::vector<std::string> names;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (node->state().invisible) return;
        if (node->role() == QAccessible::Notification) names.push_back(node->text(QAccessible::Name).toStdString());
        for (int i = 0; i < node->childCount(); ++i)
            if (QAccessibleInterface* child = node->child(i)) walk(child);
    };
    walk(QAccessible::queryAccessibleInterface(&window));
    return names;
}

// What an assistive technology reads of `window`, in the order of its
// accessible tree: the name of every shown button, check box, group and
// image that has one, and with `texts` of every label too.
inline std::vector<std::string> readingOrder(QWidget& window, bool texts = false) {
    std::vector<std::string> names;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (node->state().invisible) return;
        switch (node->role()) {
        case QAccessible::PushButton:
        case QAccessible::CheckBox:
        case QAccessible::Grouping:
        case QAccessible::Graphic:
        case QAccessible::StaticText:
            if (node->role() == QAccessible::StaticText && !texts) break;
            if (const QString name = node->text(QAccessible::Name); !name.isEmpty())
                names.push_back(name.toStdString());
            break;
        default: break;
        }
        for (int i = 0; i < node->childCount(); ++i)
            if (QAccessibleInterface* child = node->child(i)) walk(child);
    };
    walk(QAccessible::queryAccessibleInterface(&window));
    return names;
}

// What an assistive technology calls `widget`: its accessible name, else its
// class (for controls whose name is their content, like a tab bar).
inline std::string accessibleName(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    const QString name = accessible ? accessible->text(QAccessible::Name) : QString();
    return name.isEmpty() ? widget->metaObject()->className() : name.toStdString();
}

// The object an assistive technology is told has the focus in `widget`: the
// widget, or the part of it that has it (a link in a line of text).
inline QAccessibleInterface* focusedObject(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    if (accessible == nullptr) return nullptr;
    QAccessibleInterface* part = accessible->focusChild();
    return part != nullptr && part->object() == nullptr ? part : accessible;
}

// The controls Tab reaches in `window`, starting after `start`, until the
// focus comes back to `start` (at most `limit` presses).
inline std::vector<std::string> tabWalk(QWidget& window, QWidget* start, int limit = 40) {
    QApplication::setActiveWindow(&window);
    start->setFocus(Qt::TabFocusReason);
    std::vector<std::string> reached;
    for (int press = 0; press < limit; ++press) {
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr) break;
        pressKey(focus, Qt::Key_Tab);
        focus = QApplication::focusWidget();
        if (focus == nullptr || focus == start) break;
        // A part of the control that has the focus is named for itself.
        QAccessibleInterface* part = focusedObject(focus);
        reached.push_back(part && part->object() == nullptr ? part->text(QAccessible::Name).toStdString()
                                                            : accessibleName(focus));
    }
    return reached;
}

// What an assistive technology says of `widget` besides its name.
inline std::string accessibleDescription(QWidget* widget) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Description).toStdString() : std::string();
}

// How much of the place of `control` (with a margin of 4 around it) differs,
// in its window, between `control` having the keyboard focus (as it has it
// now, or given it) and `elsewhere` having it: the number of pixels that
// differ clearly (by more than a quarter of a colour channel's range), as a
// share of the control's outline. A visible focus mark around the whole
// control changes at least its outline's length. The focus ends on `control`.
inline double focusMarkShare(QWidget& control, QWidget& elsewhere) {
    QWidget* window = control.window();
    const bool focused = QApplication::focusWidget() == &control;
    if (!focused) QApplication::setActiveWindow(window);
    const QRect box(control.mapTo(window, QPoint(0, 0)) - QPoint(4, 4), control.size() + QSize(8, 8));
    const auto look = [&] {
        QCoreApplication::processEvents();
        return window->grab(box).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    QImage with;
    if (focused) with = look();
    elsewhere.setFocus(Qt::OtherFocusReason);
    const QImage without = look();
    control.setFocus(Qt::OtherFocusReason);
    if (!focused) with = look();
    int changed = 0;
    for (int y = 0; y < with.height(); ++y) {
        for (int x = 0; x < with.width(); ++x) {
            const QRgb a = with.pixel(x, y);
            const QRgb b = without.pixel(x, y);
            const int difference =
                std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
            if (difference > 64) ++changed;
        }
    }
    return changed / (2.0 * (control.width() + control.height()));
}
