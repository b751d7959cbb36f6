#pragma once

#include "app/AppModelInterface.h"
#include "ui/common/DateTexts.h"
#include "ui/common/ScreenFit.h"

#include <QWidget>

#include <functional>

class DiagnosticsTab;
class GeneralTab;
class MappingsTab;
class QStackedWidget;
class QTabBar;

// The Settings window: General, Mappings and Diagnostics. The selected tab
// is the model's settingsTab both ways; the window takes each tab's own size
// where its screen has room for it.
// Every time it is shown it re-plans, re-lists the backups and re-reads the
// login item, in that order.
class SettingsWindow : public QWidget {
    Q_OBJECT

public:
    // What the window asks of the application and the machine.
    struct Services {
        std::function<void()> openSetup;             // bring the setup window forward
        std::function<bool()> soundSwitchIsRunning;  // asked afresh when Install is pressed
        std::function<DateTexts::Context()> dates;   // the clock, locale and time zone of dates

        // This machine's, with the application's way to open the setup window.
        static Services live(std::function<void()> openSetup);
    };

    SettingsWindow(AppModelInterface& model, Services services, QWidget* parent = nullptr);

    // The size each tab takes where the screen has room for it.
    static QSize tabSize(AppModelInterface::SettingsTab tab);

    QTabBar* tabBar() const { return tabBar_; }
    GeneralTab* generalTab() const { return general_; }
    MappingsTab* mappingsTab() const { return mappings_; }
    DiagnosticsTab* diagnosticsTab() const { return diagnostics_; }

    // Brings its views up to date before it shows.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void followModel();
    void showTab(int index);
    // To the next tab (1) or the previous one (-1), round, by the keyboard.
    void switchTab(int step);
    // The height of what stands above the tab's page.
    int aboveTabs() const;

    AppModelInterface& model_;
    QTabBar* tabBar_;
    QStackedWidget* pages_;
    GeneralTab* general_;
    MappingsTab* mappings_;
    DiagnosticsTab* diagnostics_;
    ScreenFit::Keeper* fit_;
};
