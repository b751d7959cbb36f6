#include "ui/common/Accessibility.h"

#include "ui/common/Focus.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusFrame>
#include <QWidget>

#include <algorithm>
#include <mutex>
#include <vector>

namespace Accessibility {

namespace {

constexpr const char* imageProperty = "ostrelStateImage";
constexpr const char* decorationProperty = "ostrelDecoration";

// A decoration stays on screen but is not presented: assistive technologies
// pass over what is not shown.
class DecorationInterface final : public QAccessibleWidget {
public:
    explicit DecorationInterface(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

// Widgets marked as images are shown as images, decorations as nothing;
// everything else is left to the interfaces Qt gives it.
QAccessibleInterface* markedInterface(const QString&, QObject* object) {
    if (object == nullptr || !object->isWidgetType()) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (object->property(decorationProperty).toBool()) return new DecorationInterface(widget);
    if (object->property(imageProperty).toBool()) return new QAccessibleWidget(widget, QAccessible::Graphic);
    return nullptr;
}

// Installed before any marked widget's interface is asked for, which Qt then
// keeps for the widget's life.
void installFactory() {
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(markedInterface); });
}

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
    image.setAccessibleName(meaning);
}

void decorative(QWidget& decoration) {
    installFactory();
    decoration.setProperty(decorationProperty, true);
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
