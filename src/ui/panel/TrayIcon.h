#pragma once

#include "ui/common/TrayGlyph.h"

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

class QMenu;
class QSystemTrayIcon;

namespace Platform {
class StatusNotifierHostWatch;
class StatusNotifierItem;
class X11Tray;
}  // namespace Platform

// The application's icon in the desktop's tray, with its context menu, in
// one place at a time. Where the session has a StatusNotifierItem host, the
// icon goes to it by name and a host that colours symbolic icons draws it in
// its own colours; elsewhere it is drawn into an X11 tray in the colour the
// tray asks for, or one that stands out from the pixels behind it, or, while
// neither is known, with a rim that stands out on any background. Trays that
// come, go or come back, the palette, the tray's colours and what lies
// behind the icon are followed while it runs; nothing waits on the bus.
class TrayIcon final : public QObject {
    Q_OBJECT
public:
    enum class Place { none, statusNotifier, x11 };

    // Where the icon goes, from whether the session has a StatusNotifierItem
    // host (none while the bus has not answered), whether it has an X11 tray,
    // and where the icon is: none while that can't be told yet.
    static std::optional<Place> choose(std::optional<bool> host, bool x11Tray, std::optional<Place> current);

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

    // Starts following the session's trays, and shows the icon in the one
    // it has.
    void show();

    // Where the icon is; none until the session has said.
    std::optional<Place> place() const { return place_; }

    // Where the icon stands on the screen: what the X11 tray says, or where a
    // host last had it clicked or its menu opened; empty when neither is known.
    QRect geometry() const;

    // The icon as an X11 tray shows it, and its tooltip.
    QIcon icon() const { return warning_ ? warningIcon_ : plain_; }
    QString toolTip() const { return toolTip_; }
    // The item handed to a StatusNotifierItem host; null while there is none.
    Platform::StatusNotifierItem* statusNotifierItem() const { return item_; }

Q_SIGNALS:
    // The user clicked the icon (not its menu).
    void triggered();
    void placeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    bool showToHost();
    void showInX11Tray();
    void applyIcon();
    void scheduleRecolour();
    void recolour();
    std::optional<QColor> background() const;

    QMenu& menu_;
    QString iconFolder_;
    Platform::X11Tray* x11Tray_;
    Platform::StatusNotifierHostWatch* hostWatch_ = nullptr;
    // Made once the icon goes there: Qt's own tray icon asks the bus at
    // once, and waits for its answer, whether a host is there.
    QSystemTrayIcon* systemTray_ = nullptr;
    Platform::StatusNotifierItem* item_ = nullptr;
    std::optional<Place> place_;
    bool warning_ = false;
    QString toolTip_;
    TrayGlyph::Ink ink_;
    QIcon plain_;
    QIcon warningIcon_;
    std::optional<QPoint> hostPoint_;
    bool recolourPending_ = false;
};
