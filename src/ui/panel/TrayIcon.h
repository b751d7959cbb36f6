#pragma once

#include "platform/TrayColors.h"
#include "ui/common/TrayGlyph.h"

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QString>

#include <optional>

class QMenu;
class QSystemTrayIcon;

namespace Platform {
class StatusNotifierItem;
}

// The application's icon in the desktop's tray, with its context menu. Where
// the session has a StatusNotifierItem host, the icon goes to it by name
// and the host draws it in its own colours; elsewhere it is drawn into an
// X11 tray (Qt shows it once one appears) in the colour the tray asks for,
// or one that stands out from the pixels behind it, or, while neither is
// known, with a rim that stands out on any background. The palette, the
// tray's colours and what lies behind the icon are followed while it runs.
class TrayIcon final : public QObject {
    Q_OBJECT
public:
    // `menu` must outlive the icon.
    explicit TrayIcon(QMenu& menu, QObject* parent = nullptr);
    ~TrayIcon() override;

    // The folder a host finds the named icons in; by default the one
    // inside the application directory. Set before show().
    void setIconFolder(const QString& folder) { iconFolder_ = folder; }
    static QString defaultIconFolder();

    // The plain glyph or the warning triangle, and the words a screen reader
    // gets for it.
    void setState(bool warning, const QString& toolTip);

    void show();

    // Where the icon stands on the screen: what the X11 tray says, or where
    // a host's click was; empty when neither is known.
    QRect geometry() const;

    QSystemTrayIcon& systemTrayIcon() const { return *systemTray_; }
    // The item handed to a StatusNotifierItem host; null while there is none.
    Platform::StatusNotifierItem* statusNotifierItem() const { return item_; }

Q_SIGNALS:
    // The user clicked the icon (not its menu).
    void triggered();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void followHost();

private:
    bool showToHost();
    void applyIcon();
    void scheduleRecolour();
    void recolour();
    std::optional<QColor> background() const;

    QMenu& menu_;
    QString iconFolder_;
    QSystemTrayIcon* systemTray_;
    Platform::StatusNotifierItem* item_ = nullptr;
    Platform::TrayColors* trayColors_;
    bool shown_ = false;
    bool warning_ = false;
    QString toolTip_;
    TrayGlyph::Ink ink_;
    QIcon plain_;
    QIcon warningIcon_;
    std::optional<QPoint> clickedAt_;
    bool recolourPending_ = false;
};
