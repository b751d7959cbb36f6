#pragma once

#include "platform/DBusMenu.h"

#include <QDBusConnection>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

#include <optional>

class QDBusMessage;
class QTimer;

namespace Platform {

// An icon of a StatusNotifierItem host's tray (Plasma, the GNOME AppIndicator
// extension, the XFCE and LXQt panels, …): the item on the session bus, with
// its context menu exported as a com.canonical.dbusmenu. The icon goes by
// name, looked up in the item's own icon folder, so that a host that colours
// symbolic icons draws it in its own colours.
//
// The item stays registered with whichever watcher owns the watcher's name:
// a panel that starts, restarts or takes the name before it is ready to
// answer gets the item again.
class StatusNotifierItem final : public QObject {
    Q_OBJECT
public:
    // `iconFolder` holds the icons that setIconName() names (an icon theme
    // folder: hicolor/scalable/apps/<name>.svg).
    StatusNotifierItem(QDBusConnection bus, QString id, QString title, QString iconFolder, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // Puts the item on the bus and registers it with the watcher, now and
    // whenever a watcher comes. False when the bus refuses it.
    bool show();
    bool isShown() const { return shown_; }
    // The watcher that owns the name now has accepted the item.
    bool isRegistered() const { return registered_; }
    // The service name the item is registered under.
    QString serviceName() const { return service_; }

    // An icon as hosts are given it: by name, found in the icon folder, and
    // as pictures for the hosts that take those rather than a name.
    struct Icon {
        QString name;
        QList<QImage> pixmaps;

        bool operator==(const Icon&) const = default;
    };

    void setIcon(const Icon& icon);
    const Icon& icon() const { return icon_; }
    // While the item needs attention its status says so, for hosts that
    // show such items apart, with the icon they show then.
    void setAttentionIcon(const Icon& icon);
    const Icon& attentionIcon() const { return attentionIcon_; }
    void setNeedsAttention(bool needsAttention);
    bool needsAttention() const { return needsAttention_; }
    void setToolTip(const QString& text);
    QString toolTip() const { return toolTip_; }

    // The context menu, read as the host asks for it.
    DBusMenu& menu() { return *menu_; }

    QString id() const { return id_; }
    QString title() const { return title_; }
    QString iconFolder() const { return iconFolder_; }

Q_SIGNALS:
    // The user clicked the icon; the host tells where.
    void activated(QPoint at);
    // A host without dbusmenu asks the item to show its menu there.
    void contextMenuRequested(QPoint at);
    void iconChanged();
    void attentionIconChanged();
    void statusChanged(const QString& status);
    void toolTipChanged();

private Q_SLOTS:
    // A host came to the watcher: one that turned the item away while it had
    // none may take it now.
    void hostRegistered();

private:
    void registerWithWatcher();
    void registrationAnswered(const QDBusMessage& reply, quint64 attempt);

    QDBusConnection bus_;
    QString id_;
    QString title_;
    QString iconFolder_;
    QString service_;
    Icon icon_;
    Icon attentionIcon_;
    bool needsAttention_ = false;
    QString toolTip_;
    DBusMenu* menu_;
    QTimer* retry_;
    bool shown_ = false;
    bool registered_ = false;
    // A registration was asked for and not answered yet.
    bool answering_ = false;
    // Counts the registrations asked for: only the latest one's answer counts.
    quint64 attempt_ = 0;
    int failures_ = 0;
};

}  // namespace Platform
