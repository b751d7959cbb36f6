#pragma once

#include "app/AppModelInterface.h"
#include "ui/setup/SetupWindow.h"
#include "update/UpdaterInterface.h"

#include <QIcon>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class PanelView;
class QMenu;
class QTimer;
class TrayIcon;
class QWidget;

// The application: the one model and the scenes that show it, in order: the
// tray icon with its panel, the Settings window, and the setup window
// ("Set up Ostrel Bridge", identifier "setup"). With a tray, closing windows
// never quits; "Quit" does. Without one, the panel stands as a window and is
// the application's presence: closing it quits.
class OstrelBridgeApp : public QObject {
    Q_OBJECT

public:
    // Needs a QApplication. Shows nothing until start(). With an updater,
    // the panel shows its banner and the General tab its Updates section;
    // it must outlive this object.
    OstrelBridgeApp(std::unique_ptr<AppModelInterface> model, SetupServices setupServices,
                    UpdaterInterface* updater = nullptr, QObject* parent = nullptr);
    ~OstrelBridgeApp() override;

    // Where to ask whether the desktop has a tray; the tray icon's own
    // finding unless set. Set before start(). A probe set here is asked at
    // once, and again every second while there is no tray.
    void setTrayProbe(std::function<bool()> trayAvailable);

    // The folder a StatusNotifierItem host finds the tray icons in; the one
    // inside the application directory unless set. Set before start().
    void setIconFolder(const QString& folder);

    // Shows the tray icon (or, where the desktop has no tray, the panel as a
    // window) and the setup window unless setup was done, once the desktop
    // has said whether it has a tray. A tray that appears later is followed:
    // the panel becomes its popup.
    void start();

    // Comes forward when the user starts the application again: the setup
    // window while setup is not done, else the panel.
    void present();

    void showPanel();
    void showSettings();
    void openSetup();
    void quit();

    AppModelInterface& model() const { return *model_; }
    PanelView& panel() const { return *panel_; }
    QWidget& settingsWindow() const { return *settings_; }
    SetupWindow& setupWindow() const { return *setup_; }
    TrayIcon& tray() const { return *tray_; }
    // Whether the panel opens as a popup under the tray icon.
    bool panelIsPopup() const { return popup_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followTray();
    // What the desktop has, as far as it is known: a tray, none, or not yet said.
    std::optional<bool> trayFound() const;
    // The panel's form, once the desktop has said whether it has a tray.
    void settle(bool tray);
    void becomePopup();
    void followAttention();
    // The tray icon and its tooltip for the current attention state.
    void showAttention();
    void bringForward(QWidget& window);
    // The tray icon's place on the screen, and the available area of the screen at a point.
    QRect iconGeometry() const;
    QRect availableArea(const QPoint& at) const;
    // The panel's most height: beside the icon for a popup, on its screen for a window.
    int panelHeightLimit() const;
    // A popup beside its icon; a window pulled back up onto its screen.
    void placePanel();

    std::unique_ptr<AppModelInterface> model_;
    std::function<bool()> trayProbe_;
    bool settled_ = false;
    bool popup_ = false;
    QTimer* trayWatch_;
    std::unique_ptr<PanelView> panel_;
    std::unique_ptr<QWidget> settings_;
    std::unique_ptr<SetupWindow> setup_;
    std::unique_ptr<QMenu> menu_;
    TrayIcon* tray_;
    QIcon glyph_;
    bool showsWarning_ = false;
};
