#include "ui/common/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLayout>
#include <QWidget>

#include <mutex>
#include <vector>

namespace Accessibility {

namespace {

constexpr const char* imageProperty = "ostrelStateImage";

// Widgets marked as images are shown as images; everything else is left to
// the interfaces Qt gives it.
QAccessibleInterface* imageInterface(const QString&, QObject* object) {
    if (object == nullptr || !object->isWidgetType() || !object->property(imageProperty).toBool()) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
}

// The widgets of `layout`, nested layouts included, in their layout order.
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

}  // namespace

std::string_view symbolMeaning(std::string_view symbol) {
    if (symbol == "checkmark.circle.fill") return "Done";
    if (symbol == "circle") return "Not done";
    if (symbol == "exclamationmark.triangle.fill") return "Warning";
    if (symbol == "xmark.octagon.fill") return "Error";
    return {};
}

void nameImage(QWidget& image, const QString& meaning) {
    // Installed before any image's interface is asked for, which Qt then
    // keeps for the widget's life.
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(imageInterface); });
    image.setProperty(imageProperty, true);
    image.setAccessibleName(meaning);
}

void readAsLaidOut(QWidget& root) {
    if (const QLayout* layout = root.layout()) {
        std::vector<QWidget*> widgets;
        laidOut(*layout, widgets);
        // Raising a child moves it to the end of its parent's list of
        // children, the order assistive technologies are given; siblings in a
        // layout never overlap, so nothing changes on screen.
        for (QWidget* widget : widgets)
            if (widget->parentWidget() == &root) widget->raise();
    }
    for (QWidget* child : root.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow()) readAsLaidOut(*child);
}

}  // namespace Accessibility
