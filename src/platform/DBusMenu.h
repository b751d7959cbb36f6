#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <map>
#include <optional>

class QAction;

namespace Platform {

// A list of actions exported as a com.canonical.dbusmenu, the form in which
// desktop panels show a tray item's context menu. Each action keeps its
// entry's id while it is in the list; a change of its text, enabled or
// visible state is announced to the host, which lays the menu out anew.
// A host's click triggers the action once its call has been answered.
class DBusMenu final : public QObject {
    Q_OBJECT
public:
    // One entry and its children, as dbusmenu lays them out; the root is 0.
    struct Entry {
        int id = 0;
        QVariantMap properties;
        QList<Entry> children;
    };

    explicit DBusMenu(QObject* parent = nullptr);
    ~DBusMenu() override;

    // Puts the menu on `bus` at `path`; false when the bus refuses.
    bool exportOn(QDBusConnection bus, const QString& path);

    void setActions(const QList<QAction*>& actions);

    // What the host reads.
    Entry layout() const;
    uint revision() const { return revision_; }
    // The properties of the entry `id`; none when there is no such entry.
    std::optional<QVariantMap> properties(int id) const;
    // What a host's click on `id` does; false when no entry can be clicked there.
    bool click(int id);
    // The host is about to open the entry `id` (0: the menu itself).
    bool opening(int id);

Q_SIGNALS:
    // The host is opening the menu, most often under the pointer that
    // right-clicked the icon.
    void aboutToShow();

private:
    // Tells the host what changed since it was last told, once the changes
    // of one turn of the event loop are all in.
    void scheduleAnnouncement();
    void announce();

    class Exported;
    Exported* exported_ = nullptr;
    QList<QPointer<QAction>> actions_;
    std::map<const QAction*, int> ids_;
    int nextId_ = 1;
    uint revision_ = 1;
    Entry announced_;
    bool announcementPending_ = false;
};

}  // namespace Platform

Q_DECLARE_METATYPE(Platform::DBusMenu::Entry)

QDBusArgument& operator<<(QDBusArgument& argument, const Platform::DBusMenu::Entry& entry);
const QDBusArgument& operator>>(const QDBusArgument& argument, Platform::DBusMenu::Entry& entry);
