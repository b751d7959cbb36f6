/*
 * Shows a list of QActions to a D-Bus host as a com.canonical.dbusmenu object. setActions() gives
 * each action an id, and layout() builds a fresh tree from the live actions; the Exported object
 * answers the host's calls from such trees and passes clicks and openings back to the menu.
 * Changes to actions are gathered into one announce() on the event loop, which compares the tree
 * with the last announced one and signals either a new layout or just the changed properties. The
 * tree has one level: a root with id 0 and its children.
 */
#include "platform/DBusMenu.h"

#include <QAction>
#include <QDBusContext>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QTimer>

namespace Platform::MenuTypes {

// (ia{sv}): an entry's properties.
struct Properties {
    int id = 0;
    QVariantMap properties;
};

// (ias): the names of the properties an entry no longer has.
struct RemovedProperties {
    int id = 0;
    QStringList names;
};

// (isvu): what happened to an entry.
struct Event {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};

}  // namespace Platform::MenuTypes

// Lets the structures travel inside a QVariant, as Qt's D-Bus marshalling needs. The macro has to
// stand outside any namespace.
Q_DECLARE_METATYPE(Platform::MenuTypes::Properties)
Q_DECLARE_METATYPE(Platform::MenuTypes::RemovedProperties)
Q_DECLARE_METATYPE(Platform::MenuTypes::Event)

using namespace Platform::MenuTypes;

// The order of the writes is the wire format and yields the signature (ia{sv}), so the reading
// operator has to take the fields in the same order. The same holds for each pair of operators
// below.
QDBusArgument& operator<<(QDBusArgument& argument, const Properties& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, Properties& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}
QDBusArgument& operator<<(QDBusArgument& argument, const RemovedProperties& item) {
    argument.beginStructure();
    argument << item.id << item.names;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, RemovedProperties& item) {
    argument.beginStructure();
    argument >> item.id >> item.names;
    argument.endStructure();
    return argument;
}
QDBusArgument& operator<<(QDBusArgument& argument, const Event& event) {
    argument.beginStructure();
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, Event& event) {
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}

// (ia{sv}av): the children are variants holding the same structure.
QDBusArgument& operator<<(QDBusArgument& argument, const Platform::DBusMenu::Entry& entry) {
    argument.beginStructure();
    argument << entry.id << entry.properties;
    // The element type is named up front so that an entry without children still writes a
    // correctly typed empty array.
    argument.beginArray(QMetaType::fromType<QDBusVariant>());
    // A D-Bus signature cannot contain itself, so each child is hidden in a variant; marshalling
    // that variant comes back to this operator for the child.
    for (const auto& child : entry.children) argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, Platform::DBusMenu::Entry& entry) {
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    // Children are appended below, so those of a reused target have to go first.
    entry.children.clear();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        Platform::DBusMenu::Entry grandchild;
        // A structure inside a variant arrives as a QDBusArgument still to be read, and reading it
        // runs this operator again one level down. Despite its name, `grandchild` is a direct
        // child of `entry`.
        child.variant().value<QDBusArgument>() >> grandchild;
        entry.children.push_back(grandchild);
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

namespace {

// The static's initialiser runs the registrations once per process, however many menus are made.
// Lists are registered beside their elements because Qt looks up a marshaller for the exact type.
void registerTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<Properties>();
        qDBusRegisterMetaType<QList<Properties>>();
        qDBusRegisterMetaType<RemovedProperties>();
        qDBusRegisterMetaType<QList<RemovedProperties>>();
        qDBusRegisterMetaType<Event>();
        qDBusRegisterMetaType<QList<Event>>();
        qDBusRegisterMetaType<QList<int>>();
        qDBusRegisterMetaType<Platform::DBusMenu::Entry>();
        return true;
    }();
    (void)registered;
}

// A menu label in dbusmenu's form: "_" marks the mnemonic where Qt has "&".
QString dbusLabel(QString text) {
    // Literal underscores are doubled first; doing it afterwards would also double the mnemonic
    // marks added by the loop.
    text.replace(QLatin1Char('_'), QStringLiteral("__"));
    QString label;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An ampersand is read together with the character after it: "&Cut && _paste" has become
        // "&Cut && __paste" by now and ends as "_Cut & __paste". A single ampersand at the very
        // end has nothing to mark and is kept as it is.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
            label += text[i] == QLatin1Char('&') ? QStringLiteral("&") : QStringLiteral("_") + text[i];
        } else {
            label += text[i];
        }
    }
    return label;
}

QVariantMap only(const QVariantMap& properties, const QStringList& names) {
    // An empty list of names selects everything; otherwise names that the entry lacks are left out
    // without notice.
    if (names.isEmpty()) return properties;
    QVariantMap kept;
    for (const QString& name : names)
        if (properties.contains(name)) kept.insert(name, properties.value(name));
    return kept;
}

const QString invalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");

QString noEntry(int id) { return QStringLiteral("No menu entry has the id %1.").arg(id); }

}  // namespace

namespace Platform {

// The object on the bus. Calls that name an entry the menu does not have
// are answered with an error, as hosts expect; a group of them only when
// none of its ids is known.
class DBusMenu::Exported final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_CLASSINFO("D-Bus Introspection",
                "  <interface name=\"com.canonical.dbusmenu\">\n"
                "    <property name=\"Version\" type=\"u\" access=\"read\"/>\n"
                "    <property name=\"TextDirection\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"Status\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"IconThemePath\" type=\"as\" access=\"read\"/>\n"
                "    <method name=\"GetLayout\"><arg name=\"parentId\" type=\"i\" direction=\"in\"/>"
                "<arg name=\"recursionDepth\" type=\"i\" direction=\"in\"/>"
                "<arg name=\"propertyNames\" type=\"as\" direction=\"in\"/>"
                "<arg name=\"revision\" type=\"u\" direction=\"out\"/>"
                "<arg name=\"layout\" type=\"(ia{sv}av)\" direction=\"out\"/></method>\n"
                "    <method name=\"GetGroupProperties\"><arg name=\"ids\" type=\"ai\" direction=\"in\"/>"
                "<arg name=\"propertyNames\" type=\"as\" direction=\"in\"/>"
                "<arg name=\"properties\" type=\"a(ia{sv})\" direction=\"out\"/></method>\n"
                "    <method name=\"GetProperty\"><arg name=\"id\" type=\"i\" direction=\"in\"/>"
                "<arg name=\"name\" type=\"s\" direction=\"in\"/>"
                "<arg name=\"value\" type=\"v\" direction=\"out\"/></method>\n"
                "    <method name=\"Event\"><arg name=\"id\" type=\"i\" direction=\"in\"/>"
                "<arg name=\"eventId\" type=\"s\" direction=\"in\"/>"
                "<arg name=\"data\" type=\"v\" direction=\"in\"/>"
                "<arg name=\"timestamp\" type=\"u\" direction=\"in\"/></method>\n"
                "    <method name=\"EventGroup\"><arg name=\"events\" type=\"a(isvu)\" direction=\"in\"/>"
                "<arg name=\"idErrors\" type=\"ai\" direction=\"out\"/></method>\n"
                "    <method name=\"AboutToShow\"><arg name=\"id\" type=\"i\" direction=\"in\"/>"
                "<arg name=\"needUpdate\" type=\"b\" direction=\"out\"/></method>\n"
                "    <method name=\"AboutToShowGroup\"><arg name=\"ids\" type=\"ai\" direction=\"in\"/>"
                "<arg name=\"updatesNeeded\" type=\"ai\" direction=\"out\"/>"
                "<arg name=\"idErrors\" type=\"ai\" direction=\"out\"/></method>\n"
                "    <signal name=\"ItemsPropertiesUpdated\"><arg name=\"updatedProps\" type=\"a(ia{sv})\"/>"
                "<arg name=\"removedProps\" type=\"a(ias)\"/></signal>\n"
                "    <signal name=\"LayoutUpdated\"><arg name=\"revision\" type=\"u\"/>"
                "<arg name=\"parent\" type=\"i\"/></signal>\n"
                "  </interface>\n")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    // As the menu's child it is deleted along with it.
    explicit Exported(DBusMenu& menu) : QObject(&menu), menu_(menu) {}

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

    // The parameters spell their types out: the bus finds a method by the
    // names of its parameters' types, and an alias is not one of them.
public Q_SLOTS:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   Platform::DBusMenu::Entry& layout) {
        // One copy of the tree serves the whole call, because `found` points into it. With a
        // single level below the root, checking the root and its children covers every id.
        const Entry root = menu_.layout();
        const Entry* found = parentId == root.id ? &root : nullptr;
        for (const Entry& child : root.children)
            if (child.id == parentId) found = &child;
        if (!found) {
            sendErrorReply(invalidArgs, noEntry(parentId));
            // Once an error reply is sent, Qt ignores the returned value, here and in the methods
            // below.
            return 0;
        }
        layout = *found;
        // Entries below the root have no children of their own, so every depth other than 0 gives
        // the same answer, be it -1, 1 or 5.
        if (recursionDepth == 0) layout.children.clear();
        layout.properties = only(layout.properties, propertyNames);
        for (Entry& child : layout.children) child.properties = only(child.properties, propertyNames);
        return menu_.revision();
    }

    QList<Platform::MenuTypes::Properties> GetGroupProperties(const QList<int>& ids,
                                                              const QStringList& propertyNames) {
        QList<int> wanted = ids;
        // No ids at all asks for the root and every child.
        if (wanted.isEmpty()) {
            const Entry root = menu_.layout();
            wanted.push_back(root.id);
            for (const Entry& child : root.children) wanted.push_back(child.id);
        }
        QList<Properties> found;
        // Unknown ids are skipped, so the answer can be shorter than the request, or empty.
        for (const int id : wanted)
            if (const auto properties = menu_.properties(id)) found.push_back({id, only(*properties, propertyNames)});
        return found;
    }

    QDBusVariant GetProperty(int id, const QString& name) {
        const auto properties = menu_.properties(id);
        // A property the entry does not carry is an error just as an unknown id is: a separator,
        // for example, has no "label".
        if (!properties || !properties->contains(name)) {
            sendErrorReply(invalidArgs, properties ? QStringLiteral("Menu entry %1 has no property “%2”.").arg(id).arg(name)
                                                   : noEntry(id));
            return {};
        }
        return QDBusVariant(properties->value(name));
    }

    void Event(int id, const QString& eventId, const QDBusVariant&, uint) {
        // Only an unknown id is an error; a click on a disabled entry, or an event name that
        // handle() does not act on, is answered normally.
        if (!handle(id, eventId)) sendErrorReply(invalidArgs, noEntry(id));
    }

    QList<int> EventGroup(const QList<Platform::MenuTypes::Event>& events) {
        QList<int> unknown;
        for (const auto& event : events)
            if (!handle(event.id, event.eventId)) unknown.push_back(event.id);
        // The events with known ids have been handled by this point. If only entry 1 exists, ids 1
        // and 99 answer with 99 in the list, while 99 alone is an error. Repeated unknown ids stay
        // in the list, which keeps the two sizes comparable.
        if (!events.isEmpty() && unknown.size() == events.size()) sendErrorReply(invalidArgs, noEntry(unknown.front()));
        return unknown;
    }

    // Every change is announced as it happens, so a menu about to show never
    // needs to be laid out again first.
    bool AboutToShow(int id) {
        // For the root, opening() emits aboutToShow first. Changes that its listeners make to the
        // actions are announced afterwards, from the event loop.
        if (!menu_.opening(id)) sendErrorReply(invalidArgs, noEntry(id));
        return false;
    }

    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
        idErrors.clear();
        for (const int id : ids)
            if (!menu_.opening(id)) idErrors.push_back(id);
        if (!ids.isEmpty() && idErrors.size() == ids.size()) sendErrorReply(invalidArgs, noEntry(idErrors.front()));
        // No entry needs an update, for the same reason that AboutToShow() answers false.
        return {};
    }

Q_SIGNALS:
    void ItemsPropertiesUpdated(const QList<Platform::MenuTypes::Properties>& updatedProps,
                                const QList<Platform::MenuTypes::RemovedProperties>& removedProps);
    void LayoutUpdated(uint revision, int parent);

private:
    // The answer tells whether the entry exists, not whether the event had an effect: the result
    // of click() is dropped, so a disabled entry is not taken for an unknown one.
    bool handle(int id, const QString& eventId) {
        if (!menu_.properties(id)) return false;
        if (eventId == QLatin1String("clicked")) menu_.click(id);
        // A host may send this besides AboutToShow, so aboutToShow can be emitted twice for one
        // opening.
        if (eventId == QLatin1String("opened")) menu_.opening(id);
        return true;
    }

    DBusMenu& menu_;
};

DBusMenu::DBusMenu(QObject* parent) : QObject(parent) { registerTypes(); }

DBusMenu::~DBusMenu() = default;

bool DBusMenu::exportOn(QDBusConnection bus, const QString& path) {
    // A second call succeeds without looking at its bus or path: the menu stays where it was first
    // exported.
    if (exported_) return true;
    auto* exported = new Exported(*this);
    if (!bus.registerObject(path, exported,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                QDBusConnection::ExportAllProperties)) {
        delete exported;
        return false;
    }
    exported_ = exported;
    // Hosts can read the menu from here on, so its present state becomes the baseline for the next
    // comparison.
    announced_ = layout();
    return true;
}

void DBusMenu::setActions(const QList<QAction*>& actions) {
    // Dropping the old connections keeps an action that is in both lists from being connected
    // twice.
    for (const auto& action : std::as_const(actions_))
        if (action) disconnect(action, nullptr, this, nullptr);
    actions_.clear();
    std::map<const QAction*, int> ids;
    for (QAction* action : actions) {
        actions_.push_back(action);
        const auto known = ids_.find(action);
        // An action that stays keeps its id, so hosts can follow it, and a new one takes the next
        // number. If A has 1, B has 2 and nextId_ is 3, setting B and C leaves B at 2 and gives C
        // 3.
        ids[action] = known != ids_.end() ? known->second : nextId_++;
        connect(action, &QAction::changed, this, &DBusMenu::scheduleAnnouncement);
        // An action deleted while in the menu takes its entry with it.
        connect(action, &QObject::destroyed, this, &DBusMenu::scheduleAnnouncement);
    }
    // Replaced only after the loop, which still looks up the old ids.
    ids_ = std::move(ids);
    scheduleAnnouncement();
}

DBusMenu::Entry DBusMenu::layout() const {
    // Id 0 stands for the root; opening() and the LayoutUpdated signal rely on that number.
    Entry root{0, {{QStringLiteral("children-display"), QStringLiteral("submenu")}}, {}};
    for (const auto& action : actions_) {
        // A null action yields no entry, so positions in the tree can differ from those in
        // actions_.
        if (!action) continue;
        QVariantMap properties;
        // Separators carry neither label nor enabled state. An action that turns into one
        // therefore loses both properties, which announce() reports as removed.
        if (action->isSeparator()) {
            properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            properties.insert(QStringLiteral("label"), dbusLabel(action->text()));
            properties.insert(QStringLiteral("enabled"), action->isEnabled());
        }
        properties.insert(QStringLiteral("visible"), action->isVisible());
        root.children.push_back({ids_.at(action), properties, {}});
    }
    return root;
}

// Builds the tree anew for each lookup, so the answer reflects the actions as they are now, even
// when a change has not been announced yet. None means that the id is unknown.
std::optional<QVariantMap> DBusMenu::properties(int id) const {
    const Entry root = layout();
    if (id == root.id) return root.properties;
    for (const Entry& child : root.children)
        if (child.id == id) return child.properties;
    return std::nullopt;
}

bool DBusMenu::click(int id) {
    for (const auto& action : actions_) {
        if (!action || ids_.at(action) != id) continue;
        // The host's picture may be older than the action's state, so separators and disabled
        // entries are refused here whatever the host shows.
        if (action->isSeparator() || !action->isEnabled()) return false;
        // After the host's call is answered: what the entry does may take a
        // while, or quit.
        QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
        return true;
    }
    return false;
}

bool DBusMenu::opening(int id) {
    if (!properties(id)) return false;
    // Only the root stands for the menu as a whole; for other known ids there is nothing to
    // prepare.
    if (id == 0) emit aboutToShow();
    return true;
}

void DBusMenu::scheduleAnnouncement() {
    // Several changes in a row, such as a new text and then a new enabled state, share one
    // announcement.
    if (announcementPending_) return;
    announcementPending_ = true;
    QTimer::singleShot(0, this, &DBusMenu::announce);
}

void DBusMenu::announce() {
    // Cleared first, so that a change made from here on schedules another announcement.
    announcementPending_ = false;
    const Entry now = layout();
    if (!exported_) {
        announced_ = now;
        return;
    }
    const auto ids = [](const Entry& entry) {
        QList<int> list;
        for (const Entry& child : entry.children) list.push_back(child.id);
        return list;
    };
    // Ids are compared in order, so adding, removing and moving entries all count: 1, 2, 3 differs
    // from 1, 3, 2. The signal names the root, which makes the host fetch the whole tree, so
    // property changes made at the same time need no signal of their own.
    if (ids(now) != ids(announced_)) {
        ++revision_;
        announced_ = now;
        emit exported_->LayoutUpdated(revision_, 0);
        return;
    }
    QList<Properties> updated;
    QList<RemovedProperties> removed;
    // The id lists are equal here, so index i is the same entry in both trees and within range in
    // both.
    for (qsizetype i = 0; i < now.children.size(); ++i) {
        const QVariantMap& before = announced_.children[i].properties;
        const QVariantMap& after = now.children[i].properties;
        QVariantMap changed;
        // value() gives an invalid variant for a missing key, so a property that is new counts as
        // changed too.
        for (auto it = after.begin(); it != after.end(); ++it)
            if (before.value(it.key()) != it.value()) changed.insert(it.key(), it.value());
        QStringList gone;
        for (auto it = before.begin(); it != before.end(); ++it)
            if (!after.contains(it.key())) gone.push_back(it.key());
        if (!changed.isEmpty()) updated.push_back({now.children[i].id, changed});
        if (!gone.isEmpty()) removed.push_back({now.children[i].id, gone});
    }
    // An action also emits changed() for things this menu does not carry, such as its tooltip;
    // those leave the revision as it is.
    if (updated.isEmpty() && removed.isEmpty()) return;
    // Set before the signal goes out, so a host that then asks for the layout gets a revision no
    // older than the signalled change.
    ++revision_;
    announced_ = now;
    emit exported_->ItemsPropertiesUpdated(updated, removed);
}

}  // namespace Platform

#include "DBusMenu.moc"
