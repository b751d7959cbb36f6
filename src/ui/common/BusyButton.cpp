#include "ui/common/BusyButton.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <mutex>

namespace {

// What assistive technologies are told: a push button, unavailable while busy.
class BusyButtonInterface final : public QAccessibleWidget {
public:
    explicit BusyButtonInterface(BusyButton* button) : QAccessibleWidget(button, QAccessible::PushButton) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && button()->accessibleName().isEmpty()) {
            QString text = button()->text();
            text.remove(QLatin1Char('&'));
            return text;
        }
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (button()->isBusy()) state.disabled = true;
        if (button()->isDefault()) state.defaultButton = true;
        if (button()->isDown()) state.pressed = true;
        return state;
    }
    QStringList actionNames() const override {
        return QStringList{QAccessibleActionInterface::pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == QAccessibleActionInterface::pressAction()) {
            if (button()->isEnabled()) button()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    BusyButton* button() const { return static_cast<BusyButton*>(widget()); }
};

QAccessibleInterface* busyButtonInterface(const QString&, QObject* object) {
    if (auto* button = qobject_cast<BusyButton*>(object)) return new BusyButtonInterface(button);
    return nullptr;
}

bool pressesButton(const QKeyEvent& key) {
    switch (key.key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select: return true;
    default: return false;
    }
}

}  // namespace

BusyButton::BusyButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    // After the application's own factory for widgets: the last installed is asked first.
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(busyButtonInterface); });
    connect(this, &QPushButton::clicked, this, [this] {
        if (!busy_) emit activated();
    });
}

void BusyButton::setBusy(bool busy) {
    if (busy == busy_) return;
    busy_ = busy;
    if (busy) setDown(false);
    update();
    QAccessible::State changed;
    changed.disabled = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
}

bool BusyButton::event(QEvent* event) {
    if (busy_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: event->accept(); return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (pressesButton(*static_cast<QKeyEvent*>(event))) {
                event->accept();
                return true;
            }
            break;
        default: break;
        }
    }
    return QPushButton::event(event);
}

void BusyButton::paintEvent(QPaintEvent* event) {
    if (!busy_) {
        QPushButton::paintEvent(event);
        return;
    }
    // Drawn as the style draws a disabled button, a style sheet's
    // ":disabled" rule included.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.state &= ~QStyle::State_Enabled;
    option.palette.setCurrentColorGroup(QPalette::Disabled);
    painter.drawControl(QStyle::CE_PushButton, option);
}
