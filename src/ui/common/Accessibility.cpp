#include "ui/common/Accessibility.h"

#include "ui/common/Focus.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEvent>
#include <QFocusFrame>
#include <QWidget>

#include <algorithm>
#include <mutex>
#include <vector>

namespace Accessibility {

namespace {

constexpr const char* imageProperty = "ostrelStateImage";
constexpr const char* decorationProperty = "ostrelDecoration";
constexpr const char* notificationProperty = "ostrelNotification";
constexpr const char* groupProperty = "ostrelGroup";
constexpr const char* layoutOnlyProperty = "ostrelLayoutOnly";

// The interface of a marked widget. An image that says a state, or a
// decoration that says nothing: which of the two is read afresh each time,
// so that an image can be named anew. A decoration stays on screen but is not
// presented: assistive technologies pass over what is not shown.
class MarkedInterface final : public QAccessibleWidget {
public:
    MarkedInterface(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (decoration()) state.invisible = true;
        return state;
    }
    QString text(QAccessible::Text t) const override { return decoration() ? QString() : QAccessibleWidget::text(t); }

private:
    bool decoration() const {
        return widget()->property(decorationProperty).toBool() ||
               (widget()->property(imageProperty).toBool() && widget()->accessibleName().isEmpty());
    }
};

// Marked widgets are presented as images, decorations, notifications, named
// groups or as layout alone; everything else is left to the interfaces Qt
// gives it.
QAccessibleInterface* markedInterface(const QString&, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (object->property(notificationProperty).toBool()) return new MarkedInterface(widget, QAccessible::Notification);
    if (object->property(groupProperty).toBool()) return new MarkedInterface(widget, QAccessible::Grouping);
    if (object->property(layoutOnlyProperty).toBool()) return new MarkedInterface(widget, QAccessible::Client);
    if (object->property(decorationProperty).toBool() || object->property(imageProperty).toBool())
        return new MarkedInterface(widget, QAccessible::Graphic);
    return nullptr;
}

// Installed before any marked widget's interface is asked for, which Qt then
// keeps for the widget's life; and after the application's own factory for
// widgets, since the one installed last is asked first.
void installFactory() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(markedInterface); });
}

// Qt keeps the first interface made for a widget, and one may have been made
// before the widget was marked (a name set while a screen reader listens
// makes one at once): such an interface gives way to ours.
void takeOurInterface(QWidget& widget) {
    if (!QAccessible::isActive()) return;
    QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(&widget);
    if (existing != nullptr && dynamic_cast<MarkedInterface*>(existing) == nullptr)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
}

// The window's one voice for notifications: a widget of no size that shows
// each time it has something to say. Showing is what a screen reader speaks
// a notification on; it hides with its window, so that showing the window
// again doesn't say it again.
class Announcer final : public QWidget {
public:
    static constexpr const char* name = "ostrelAnnouncer";

    explicit Announcer(QWidget& window) : QWidget(&window) {
        setObjectName(QString::fromLatin1(name));
        installFactory();
        setProperty(notificationProperty, true);
        setFixedSize(0, 0);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
        window.installEventFilter(this);
    }

    void say(const QString& text) {
        hide();
        setAccessibleName(text);
        show();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide) hide();
        return false;
    }
};

}  // namespace

std::string_view symbolMeaning(std::string_view symbol) {
    if (symbol == "checkmark.circle.fill") return "Done";
    if (symbol == "circle") return "Not done";
    if (symbol == "exclamationmark.triangle.fill") return "Warning";
    if (symbol == "xmark.octagon.fill") return "Error";
    return {};
}

void nameImage(QWidget& image, const QString& meaning) {
    installFactory();
    image.setProperty(imageProperty, true);
    takeOurInterface(image);
    image.setAccessibleName(meaning);
}

void announce(QWidget& from, const QString& text) {
    QWidget* window = from.window();
    const bool inUse = window->isActiveWindow() || QApplication::activePopupWidget() == window;
    if (text.isEmpty() || !window->isVisible() || !inUse) return;
    // A screen reader reads a dialog whole again before a notification inside
    // it: a dialog's notifications are made by the window it belongs to.
    QWidget* voice = window;
    while (voice->windowType() == Qt::Dialog && voice->parentWidget() != nullptr)
        voice = voice->parentWidget()->window();
    auto* announcer = static_cast<Announcer*>(
        voice->findChild<QWidget*>(QString::fromLatin1(Announcer::name), Qt::FindDirectChildrenOnly));
    if (announcer == nullptr) announcer = new Announcer(*voice);
    // Once the change that brought the text is done: a control it rebuilt
    // has the keyboard again by then, so that the screen reader speaks the
    // text alone, not the whole window around it as where the focus went.
    QMetaObject::invokeMethod(
        announcer, [announcer, text] { announcer->say(text); }, Qt::QueuedConnection);
}

void decorative(QWidget& decoration) {
    installFactory();
    decoration.setProperty(decorationProperty, true);
    takeOurInterface(decoration);
}

void group(QWidget& group, const QString& name) {
    installFactory();
    group.setProperty(groupProperty, true);
    takeOurInterface(group);
    group.setAccessibleName(name);
}

void layoutOnly(QWidget& container) {
    installFactory();
    container.setProperty(layoutOnlyProperty, true);
    takeOurInterface(container);
}

void readAsLaidOut(QWidget& root) {
    // Siblings in a layout, in their layout's order, parent by parent.
    std::vector<std::pair<QWidget*, std::vector<QWidget*>>> families;
    for (QWidget* widget : Focus::readingOrder(root)) {
        QWidget* parent = widget->parentWidget();
        // Widgets placed by their parent itself (a scroll area's parts) keep
        // the stacking it gave them.
        if (widget == &root || parent->layout() == nullptr) continue;
        auto family =
            std::find_if(families.begin(), families.end(), [parent](const auto& f) { return f.first == parent; });
        if (family == families.end()) family = families.insert(families.end(), {parent, {}});
        family->second.push_back(widget);
    }
    for (const auto& [parent, laidOut] : families) {
        std::vector<QWidget*> stacked;
        for (QObject* child : parent->children())
            if (std::find(laidOut.begin(), laidOut.end(), child) != laidOut.end())
                stacked.push_back(static_cast<QWidget*>(child));
        if (stacked == laidOut) continue;
        // Raising a widget moves it to the end of its parent's list of
        // children, the order assistive technologies are given; siblings in a
        // layout never overlap, so nothing changes on screen.
        for (QWidget* widget : laidOut) widget->raise();
    }
    // The focus ring stays on top of what it surrounds.
    for (QFocusFrame* ring : root.window()->findChildren<QFocusFrame*>()) ring->raise();
    Focus::tabAsRead(root);
}

}  // namespace Accessibility
