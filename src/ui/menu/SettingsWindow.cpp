#include "ui/menu/SettingsWindow.h"

SettingsWindow::SettingsWindow(AppModelInterface&, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Settings"));
}
