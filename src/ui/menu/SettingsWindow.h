#pragma once

#include "app/AppModelInterface.h"

#include <QWidget>

// The Settings window: General, Mappings and Diagnostics.
class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    explicit SettingsWindow(AppModelInterface& model, QWidget* parent = nullptr);
};
