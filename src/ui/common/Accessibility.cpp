#include "ui/common/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

#include <mutex>

namespace Accessibility {

namespace {

constexpr const char* imageProperty = "ostrelStateImage";

// Widgets marked as images are shown as images; everything else is left to
// the interfaces Qt gives it.
QAccessibleInterface* imageInterface(const QString&, QObject* object) {
    if (object == nullptr || !object->isWidgetType() || !object->property(imageProperty).toBool()) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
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

}  // namespace Accessibility
