#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVariantMap>

class QAction;

namespace Platform {

// An icon of a StatusNotifierItem host's tray (Plasma, the GNOME AppIndicator
// extension, the XFCE panel, …): the item on the session bus, with its
// context menu exported as a com.canonical.dbusmenu. The icon goes by name,
// looked up in the item's own icon folder, so that the host draws it in its
// own colours.
class StatusNotifierItem final : public QObject {
    Q_OBJECT
public:
    // One entry of the exported menu and its children, as dbusmenu lays it out.
    struct MenuLayout {
        int id = 0;
        QVariantMap properties;
        QList<MenuLayout> children;
    };

    // `iconFolder` holds the icons that setIconName() names (an icon theme
    // folder: hicolor/scalable/apps/<name>.svg).
    StatusNotifierItem(QDBusConnection bus, QString id, QString title, QString iconFolder,
                       QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // Whether a StatusNotifierWatcher on `bus` has a host that shows items.
    static bool hostAvailable(const QDBusConnection& bus);

    // Puts the item on the bus and registers it with the watcher, now and
    // whenever a watcher starts again. False when the bus refuses it.
    bool show();
    bool isShown() const { return shown_; }
    // The service name the item is registered under.
    QString serviceName() const { return service_; }

    void setIconName(const QString& name);
    QString iconName() const { return iconName_; }
    void setToolTip(const QString& text);
    QString toolTip() const { return toolTip_; }
    // The menu's entries, read as the host asks for them.
    void setMenu(QList<QAction*> actions);

    // What the host is told (the D-Bus adaptors read these).
    QString id() const { return id_; }
    QString title() const { return title_; }
    QString iconFolder() const { return iconFolder_; }
    MenuLayout menuLayout() const;
    bool triggerMenuEntry(int id);

Q_SIGNALS:
    // The user clicked the icon; the host tells where.
    void activated(QPoint at);
    // A host without dbusmenu asks the item to show its menu there.
    void contextMenuRequested(QPoint at);
    void iconChanged();
    void toolTipChanged();

private:
    void registerWithWatcher();

    QDBusConnection bus_;
    QString id_;
    QString title_;
    QString iconFolder_;
    QString service_;
    QString iconName_;
    QString toolTip_;
    QList<QPointer<QAction>> actions_;
    bool shown_ = false;
};

}  // namespace Platform

Q_DECLARE_METATYPE(Platform::StatusNotifierItem::MenuLayout)

QDBusArgument& operator<<(QDBusArgument& argument, const Platform::StatusNotifierItem::MenuLayout& layout);
const QDBusArgument& operator>>(const QDBusArgument& argument, Platform::StatusNotifierItem::MenuLayout& layout);
