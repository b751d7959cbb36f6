#include "ui/common/Focus.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QFocusFrame>
#include <QLayout>

#include <algorithm>
#include <optional>

namespace Focus {

namespace {

void laidOut(const QLayout& layout, std::vector<QWidget*>& widgets) {
    for (int i = 0; i < layout.count(); ++i) {
        QLayoutItem* item = layout.itemAt(i);
        if (QWidget* widget = item->widget()) {
            widgets.push_back(widget);
        } else if (const QLayout* inner = item->layout()) {
            laidOut(*inner, widgets);
        }
    }
}

void collect(QWidget& widget, std::vector<QWidget*>& order) {
    order.push_back(&widget);
    std::vector<QWidget*> children;
    if (const QLayout* layout = widget.layout()) {
        laidOut(*layout, children);
    } else {
        const auto all = widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        children.assign(all.begin(), all.end());
    }
    for (QWidget* child : children)
        if (!child->isWindow() && !qobject_cast<QFocusFrame*>(child)) collect(*child, order);
}

// What a control is to the user: what assistive technologies call it (a
// push button, a check box), and what they call it by and say of it, and
// what it stands for where the view names it so (the backup a "Restore…"
// restores). A rebuilt row's box has the same, and so has a button that now
// only waits.
QString keyOf(QWidget& widget) {
    QString kind = QString::fromLatin1(widget.metaObject()->className());
    QString name;
    QString description;
    if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&widget)) {
        kind = QString::number(accessible->role());
        name = accessible->text(QAccessible::Name);
        description = accessible->text(QAccessible::Description);
    }
    return kind + u'\n' + name + u'\n' + description + u'\n' + widget.objectName();
}

// Takes the focus away from the watched control as soon as it is hidden,
// before Qt passes it on to whatever follows in Tab's chain.
class HideWatch final : public QObject {
public:
    explicit HideWatch(QWidget& watched) : QObject(&watched) { watched.installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide) static_cast<QWidget*>(watched)->clearFocus();
        return QObject::eventFilter(watched, event);
    }
};

// Gives the focus back to a control that was only disabled, once it is
// enabled again, if the focus still stands where it was passed on to.
class ReturnWhenEnabled final : public QObject {
public:
    ReturnWhenEnabled(QWidget& control, QWidget& standIn) : QObject(&control), control_(control), standIn_(&standIn) {
        control.installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (now != standIn_) deleteLater();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange && control_.isEnabled()) {
            if (standIn_ && control_.window()->focusWidget() == standIn_) control_.setFocus(Qt::OtherFocusReason);
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& control_;
    QPointer<QWidget> standIn_;
};

// Shows now a control that its layout would show once the event loop is
// back (a row just made): a window activated meanwhile gives the keyboard
// only to a focus control that is visible, and would pass over it.
void showNow(QWidget& control) {
    QWidget* waiting = nullptr;
    for (QWidget* each = &control; !each->isVisible(); each = each->parentWidget()) {
        if (each->isWindow()) return;
        if (!each->isHidden()) continue;
        if (each->testAttribute(Qt::WA_WState_ExplicitShowHide)) return;
        waiting = each;
    }
    // Shows the ones inside it too.
    if (waiting != nullptr) waiting->show();
}

}  // namespace

std::vector<QWidget*> readingOrder(QWidget& root) {
    std::vector<QWidget*> order;
    collect(root, order);
    return order;
}

namespace {

// Takes `widget` out of `layout` or of the layout inside it that holds it.
bool takeOut(QLayout& layout, QWidget& widget) {
    for (int i = 0; i < layout.count(); ++i) {
        QLayoutItem* item = layout.itemAt(i);
        if (item->widget() == &widget) {
            delete layout.takeAt(i);
            layout.invalidate();
            return true;
        }
        if (QLayout* inner = item->layout(); inner && takeOut(*inner, widget)) return true;
    }
    return false;
}

}  // namespace

void discard(QWidget& widget) {
    if (QWidget* parent = widget.parentWidget(); parent && parent->layout()) takeOut(*parent->layout(), widget);
    widget.hide();
    widget.deleteLater();
}

bool takesTab(const QWidget& widget) {
    if (!widget.isEnabled() || !(widget.focusPolicy() & Qt::TabFocus) || widget.focusProxy()) return false;
    // Hidden by someone up to its window; a widget that only waits to be shown
    // with its parent counts as shown, and so does one of a window that is
    // closed now (a popup about to open again).
    for (const QWidget* each = &widget; each != nullptr && !each->isWindow(); each = each->parentWidget())
        if (each->isHidden() && each->testAttribute(Qt::WA_WState_ExplicitShowHide)) return false;
    return true;
}

QWidget* firstControl(QWidget& root) {
    for (QWidget* widget : readingOrder(root))
        if (takesTab(*widget)) return widget;
    return nullptr;
}

void tabAsRead(QWidget& root) {
    QWidget* previous = nullptr;
    for (QWidget* widget : readingOrder(*root.window())) {
        // Hidden and disabled ones too, so that they stand in their place
        // once they show.
        if (!(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy() || widget->isWindow()) continue;
        if (previous) QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}

Keeper::Keeper(QWidget& root) {
    // The window's own: an inactive window gets it back when it is active again.
    QWidget* focus = root.window()->focusWidget();
    if (focus == nullptr || (focus != &root && !root.isAncestorOf(focus))) return;
    const auto order = readingOrder(*focus->window());
    const auto found = std::find(order.begin(), order.end(), focus);
    // A control outside every layout has no place to keep.
    if (found == order.end()) return;
    focus_ = focus;
    key_ = keyOf(*focus);
    window_ = focus->window();
    at_ = static_cast<std::size_t>(found - order.begin());
    before_.reserve(order.size());
    for (QWidget* widget : order) before_.emplace_back(widget, takesTab(*widget));
    hideWatch_ = new HideWatch(*focus);
}

Keeper::~Keeper() {
    if (focus_) delete hideWatch_;
    if (!window_ || before_.empty()) return;
    QWidget* const now = window_->focusWidget();
    const auto after = readingOrder(*window_);
    const auto positionOf = [&after](const QWidget* widget) -> std::optional<std::size_t> {
        const auto found = std::find(after.begin(), after.end(), widget);
        if (found == after.end()) return std::nullopt;
        return static_cast<std::size_t>(found - after.begin());
    };

    // The control stays: it keeps the focus, unless the focus was moved on
    // to another one meanwhile (a control enabled again taking it back).
    if (focus_ && takesTab(*focus_) && positionOf(focus_)) {
        if (now == nullptr) focus_->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Where it stood: after the nearest widget before it that is still there.
    std::size_t anchorBefore = 0;
    std::size_t start = 0;
    for (std::size_t i = at_; i-- > 0;) {
        if (const auto position = positionOf(before_[i].first)) {
            anchorBefore = i;
            start = *position + 1;
            break;
        }
    }
    std::vector<QWidget*> following;
    for (std::size_t i = start; i < after.size(); ++i)
        if (takesTab(*after[i])) following.push_back(after[i]);

    QWidget* target = nullptr;
    // A new control of the same kind and name took its place.
    for (QWidget* widget : following) {
        if (keyOf(*widget) == key_) {
            target = widget;
            break;
        }
    }
    // The one now standing where it stood, or the nearest after it.
    if (target == nullptr && !following.empty()) {
        const auto before = static_cast<std::size_t>(std::count_if(
            before_.begin() + static_cast<std::ptrdiff_t>(anchorBefore) + 1,
            before_.begin() + static_cast<std::ptrdiff_t>(at_), [](const auto& each) { return each.second; }));
        target = following[std::min(before, following.size() - 1)];
    }
    // Else the nearest before it.
    for (std::size_t i = start; target == nullptr && i-- > 0;)
        if (takesTab(*after[i])) target = after[i];
    if (target == nullptr) return;
    showNow(*target);
    if (target != now) target->setFocus(Qt::OtherFocusReason);
    if (focus_ && !focus_->isEnabled() && positionOf(focus_)) new ReturnWhenEnabled(*focus_, *target);
}

}  // namespace Focus
