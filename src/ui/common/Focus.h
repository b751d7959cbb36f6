#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

// Where the keyboard focus goes: Tab in reading order, and a control that
// a view rebuilds or takes away hands the focus on instead of dropping it.
namespace Focus {

// The widgets of `root` in reading order, `root` first: top to bottom and
// leading to trailing, as their layouts place them. A widget with a layout
// gives its layout's widgets only (a child taken out of it is on its way
// out); one without gives all its children. Windows are not followed.
std::vector<QWidget*> readingOrder(QWidget& root);

// Whether Tab stops at `widget` now or once it shows: enabled, taking Tab
// focus, not hidden by anyone up to its window.
bool takesTab(const QWidget& widget);

// The first control of `root` that Tab stops at, in reading order.
QWidget* firstControl(QWidget& root);

// Puts Tab's order in the window of `root` into reading order.
void tabAsRead(QWidget& root);

// A widget on its way out (a row, a card, a page that is rebuilt): out of its
// layout and hidden at once, so that it is neither laid out, read nor
// reached by Tab any more, and deleted once the event loop is back (it may
// be inside one of its own buttons' clicks).
void discard(QWidget& widget);

// Keeps the keyboard focus through a change of `root` (rows rebuilt, a
// button taken away or disabled). Made before the change, it notes the
// control that has the focus; when it goes, after the change, that control
// keeps the focus if it still can, else the focus goes to the control that
// took its place: the new one of the same kind and name, else the control
// now standing where it stood or the nearest after it, else the nearest
// before it. A control that was only disabled gets the focus back when it
// is enabled again, unless the focus moved on meanwhile.
class Keeper {
public:
    explicit Keeper(QWidget& root);
    ~Keeper();
    Keeper(const Keeper&) = delete;
    Keeper& operator=(const Keeper&) = delete;

private:
    QPointer<QWidget> focus_;
    QString key_;
    QPointer<QWidget> window_;
    // The window's widgets in reading order before the change, with whether
    // Tab stopped at each.
    std::vector<std::pair<QPointer<QWidget>, bool>> before_;
    std::size_t at_ = 0;
    QObject* hideWatch_ = nullptr;
};

}  // namespace Focus
