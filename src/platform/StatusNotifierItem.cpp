#include "platform/StatusNotifierItem.h"

#include <QAction>
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace Platform::Sni {

// a(iiay): ARGB32 images in network byte order. The item hands none: the
// host draws the named icon.
struct Image {
    int width = 0;
    int height = 0;
    QByteArray pixels;
};
using Images = QList<Image>;

// (sa(iiay)ss)
struct ToolTip {
    QString iconName;
    Images images;
    QString title;
    QString description;
};

// (ia{sv})
struct ItemProperties {
    int id = 0;
    QVariantMap properties;
};
using ItemPropertiesList = QList<ItemProperties>;

// (isvu)
struct Event {
    int id = 0;
    QString eventId;
    QDBusVariant data;
    uint timestamp = 0;
};
using Events = QList<Event>;

}  // namespace Platform::Sni

Q_DECLARE_METATYPE(Platform::Sni::Image)
Q_DECLARE_METATYPE(Platform::Sni::ToolTip)
Q_DECLARE_METATYPE(Platform::Sni::ItemProperties)
Q_DECLARE_METATYPE(Platform::Sni::Event)

using namespace Platform::Sni;

QDBusArgument& operator<<(QDBusArgument& argument, const Image& image) {
    argument.beginStructure();
    argument << image.width << image.height << image.pixels;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, Image& image) {
    argument.beginStructure();
    argument >> image.width >> image.height >> image.pixels;
    argument.endStructure();
    return argument;
}
QDBusArgument& operator<<(QDBusArgument& argument, const ToolTip& tip) {
    argument.beginStructure();
    argument << tip.iconName << tip.images << tip.title << tip.description;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, ToolTip& tip) {
    argument.beginStructure();
    argument >> tip.iconName >> tip.images >> tip.title >> tip.description;
    argument.endStructure();
    return argument;
}
QDBusArgument& operator<<(QDBusArgument& argument, const ItemProperties& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, ItemProperties& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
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
QDBusArgument& operator<<(QDBusArgument& argument, const Platform::StatusNotifierItem::MenuLayout& layout) {
    argument.beginStructure();
    argument << layout.id << layout.properties;
    argument.beginArray(qMetaTypeId<QDBusVariant>());
    for (const auto& child : layout.children) argument << QDBusVariant(QVariant::fromValue(child));
    argument.endArray();
    argument.endStructure();
    return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, Platform::StatusNotifierItem::MenuLayout& layout) {
    argument.beginStructure();
    argument >> layout.id >> layout.properties;
    layout.children.clear();
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        Platform::StatusNotifierItem::MenuLayout entry;
        child.variant().value<QDBusArgument>() >> entry;
        layout.children.push_back(entry);
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString menuPath = QStringLiteral("/MenuBar");

void registerTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<Image>();
        qDBusRegisterMetaType<Images>();
        qDBusRegisterMetaType<ToolTip>();
        qDBusRegisterMetaType<ItemProperties>();
        qDBusRegisterMetaType<ItemPropertiesList>();
        qDBusRegisterMetaType<Event>();
        qDBusRegisterMetaType<Events>();
        qDBusRegisterMetaType<QList<int>>();
        qDBusRegisterMetaType<Platform::StatusNotifierItem::MenuLayout>();
        return true;
    }();
    (void)registered;
}

// A menu label in dbusmenu's form: "_" marks the mnemonic where Qt has "&".
QString dbusLabel(QString text) {
    text.replace(QLatin1Char('_'), QStringLiteral("__"));
    QString label;
    for (qsizetype i = 0; i < text.size(); ++i) {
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
    if (names.isEmpty()) return properties;
    QVariantMap kept;
    for (const QString& name : names)
        if (properties.contains(name)) kept.insert(name, properties.value(name));
    return kept;
}

}  // namespace

namespace Platform {

// org.kde.StatusNotifierItem on /StatusNotifierItem.
class ItemAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_CLASSINFO("D-Bus Introspection",
                "  <interface name=\"org.kde.StatusNotifierItem\">\n"
                "    <property name=\"Category\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"Id\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"Title\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"Status\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"WindowId\" type=\"i\" access=\"read\"/>\n"
                "    <property name=\"IconThemePath\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"IconName\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>\n"
                "    <property name=\"OverlayIconName\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"OverlayIconPixmap\" type=\"a(iiay)\" access=\"read\"/>\n"
                "    <property name=\"AttentionIconName\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"AttentionIconPixmap\" type=\"a(iiay)\" access=\"read\"/>\n"
                "    <property name=\"AttentionMovieName\" type=\"s\" access=\"read\"/>\n"
                "    <property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>\n"
                "    <property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>\n"
                "    <property name=\"Menu\" type=\"o\" access=\"read\"/>\n"
                "    <method name=\"ContextMenu\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
                "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>\n"
                "    <method name=\"Activate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
                "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>\n"
                "    <method name=\"SecondaryActivate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
                "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>\n"
                "    <method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/>"
                "<arg name=\"orientation\" type=\"s\" direction=\"in\"/></method>\n"
                "    <signal name=\"NewTitle\"/>\n"
                "    <signal name=\"NewIcon\"/>\n"
                "    <signal name=\"NewAttentionIcon\"/>\n"
                "    <signal name=\"NewOverlayIcon\"/>\n"
                "    <signal name=\"NewToolTip\"/>\n"
                "    <signal name=\"NewStatus\"><arg name=\"status\" type=\"s\"/></signal>\n"
                "    <signal name=\"NewMenu\"/>\n"
                "  </interface>\n")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ iconThemePath)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(Platform::Sni::Images IconPixmap READ noImages)
    Q_PROPERTY(QString OverlayIconName READ noName)
    Q_PROPERTY(Platform::Sni::Images OverlayIconPixmap READ noImages)
    Q_PROPERTY(QString AttentionIconName READ noName)
    Q_PROPERTY(Platform::Sni::Images AttentionIconPixmap READ noImages)
    Q_PROPERTY(QString AttentionMovieName READ noName)
    Q_PROPERTY(Platform::Sni::ToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    ItemAdaptor(QObject* exported, StatusNotifierItem& item) : QDBusAbstractAdaptor(exported), item_(item) {
        connect(&item, &StatusNotifierItem::iconChanged, this, &ItemAdaptor::NewIcon);
        connect(&item, &StatusNotifierItem::toolTipChanged, this, &ItemAdaptor::NewToolTip);
    }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return item_.id(); }
    QString title() const { return item_.title(); }
    // The warning shows in the icon itself; the item never asks for more.
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconThemePath() const { return item_.iconFolder(); }
    QString iconName() const { return item_.iconName(); }
    Images noImages() const { return {}; }
    QString noName() const { return {}; }
    ToolTip toolTip() const { return {item_.iconName(), {}, item_.toolTip(), {}}; }
    // A click is the item's own (the panel), not its menu.
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath(menuPath); }

public Q_SLOTS:
    void Activate(int x, int y) { emit item_.activated(QPoint(x, y)); }
    void SecondaryActivate(int, int) {}
    void ContextMenu(int x, int y) { emit item_.contextMenuRequested(QPoint(x, y)); }
    void Scroll(int, const QString&) {}

Q_SIGNALS:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
    void NewMenu();

private:
    StatusNotifierItem& item_;
};

// com.canonical.dbusmenu on /MenuBar: the menu's entries, laid out fresh on
// every request (it is a handful of entries).
class MenuAdaptor final : public QDBusAbstractAdaptor {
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
                "    <signal name=\"LayoutUpdated\"><arg name=\"revision\" type=\"u\"/>"
                "<arg name=\"parent\" type=\"i\"/></signal>\n"
                "  </interface>\n")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    MenuAdaptor(QObject* exported, StatusNotifierItem& item) : QDBusAbstractAdaptor(exported), item_(item) {}

    uint version() const { return 3; }
    QString textDirection() const { return QStringLiteral("ltr"); }
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public Q_SLOTS:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   Platform::StatusNotifierItem::MenuLayout& layout) {
        layout = find(parentId);
        if (recursionDepth == 0) layout.children.clear();
        layout.properties = only(layout.properties, propertyNames);
        for (auto& child : layout.children) child.properties = only(child.properties, propertyNames);
        return revision;
    }

    Platform::Sni::ItemPropertiesList GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames) {
        ItemPropertiesList found;
        for (const int id : ids) found.push_back({id, only(find(id).properties, propertyNames)});
        return found;
    }

    QDBusVariant GetProperty(int id, const QString& name) { return QDBusVariant(find(id).properties.value(name)); }

    void Event(int id, const QString& eventId, const QDBusVariant&, uint) {
        if (eventId == QLatin1String("clicked")) item_.triggerMenuEntry(id);
    }

    QList<int> EventGroup(const Platform::Sni::Events& events) {
        QList<int> unknown;
        for (const auto& event : events) {
            if (event.eventId == QLatin1String("clicked") && !item_.triggerMenuEntry(event.id))
                unknown.push_back(event.id);
        }
        return unknown;
    }

    bool AboutToShow(int) { return false; }

    QList<int> AboutToShowGroup(const QList<int>&, QList<int>& idErrors) {
        idErrors.clear();
        return {};
    }

Q_SIGNALS:
    void LayoutUpdated(uint revision, int parent);

private:
    static constexpr uint revision = 1;

    StatusNotifierItem::MenuLayout find(int id) const {
        const StatusNotifierItem::MenuLayout root = item_.menuLayout();
        if (id == root.id) return root;
        for (const auto& child : root.children)
            if (child.id == id) return child;
        return {id, {}, {}};
    }

    StatusNotifierItem& item_;
};

StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, QString id, QString title, QString iconFolder,
                                       QObject* parent)
    : QObject(parent),
      bus_(std::move(bus)),
      id_(std::move(id)),
      title_(std::move(title)),
      iconFolder_(std::move(iconFolder)) {
    registerTypes();
}

StatusNotifierItem::~StatusNotifierItem() {
    if (!shown_) return;
    bus_.unregisterObject(itemPath);
    bus_.unregisterObject(menuPath);
    bus_.unregisterService(service_);
}

bool StatusNotifierItem::hostAvailable(const QDBusConnection& bus) {
    if (!bus.isConnected()) return false;
    QDBusMessage get =
        QDBusMessage::createMethodCall(watcherService, QStringLiteral("/StatusNotifierWatcher"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << watcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    // Asked once at start, as the platform asks whether it has a tray; a
    // watcher that doesn't answer within a second counts as none.
    const QDBusMessage reply = bus.call(get, QDBus::Block, 1000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

bool StatusNotifierItem::show() {
    if (shown_) return true;
    if (!bus_.isConnected()) return false;
    service_ = QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid());
    if (!bus_.registerService(service_)) return false;
    auto* item = new QObject(this);
    new ItemAdaptor(item, *this);
    auto* menu = new QObject(this);
    new MenuAdaptor(menu, *this);
    if (!bus_.registerObject(itemPath, item, QDBusConnection::ExportAdaptors) ||
        !bus_.registerObject(menuPath, menu, QDBusConnection::ExportAdaptors)) {
        bus_.unregisterObject(itemPath);
        bus_.unregisterService(service_);
        return false;
    }
    shown_ = true;
    // A host that starts again (a desktop panel restarting) brings a new
    // watcher, which knows nothing of the item until it registers again.
    auto* watcher = new QDBusServiceWatcher(watcherService, bus_, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &StatusNotifierItem::registerWithWatcher);
    registerWithWatcher();
    return true;
}

void StatusNotifierItem::registerWithWatcher() {
    QDBusMessage call = QDBusMessage::createMethodCall(watcherService, QStringLiteral("/StatusNotifierWatcher"),
                                                       watcherService, QStringLiteral("RegisterStatusNotifierItem"));
    call << service_;
    bus_.asyncCall(call);
}

void StatusNotifierItem::setIconName(const QString& name) {
    if (name == iconName_) return;
    iconName_ = name;
    emit iconChanged();
}

void StatusNotifierItem::setToolTip(const QString& text) {
    if (text == toolTip_) return;
    toolTip_ = text;
    emit toolTipChanged();
}

void StatusNotifierItem::setMenu(QList<QAction*> actions) {
    actions_.clear();
    for (QAction* action : actions) actions_.push_back(action);
}

StatusNotifierItem::MenuLayout StatusNotifierItem::menuLayout() const {
    MenuLayout root{0, {{QStringLiteral("children-display"), QStringLiteral("submenu")}}, {}};
    for (qsizetype i = 0; i < actions_.size(); ++i) {
        const QAction* action = actions_[i];
        if (!action) continue;
        QVariantMap properties;
        if (action->isSeparator()) {
            properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
        } else {
            properties.insert(QStringLiteral("label"), dbusLabel(action->text()));
            properties.insert(QStringLiteral("enabled"), action->isEnabled());
        }
        if (!action->isVisible()) properties.insert(QStringLiteral("visible"), false);
        root.children.push_back({static_cast<int>(i) + 1, properties, {}});
    }
    return root;
}

bool StatusNotifierItem::triggerMenuEntry(int id) {
    if (id < 1 || id > actions_.size()) return false;
    QAction* action = actions_[id - 1];
    if (!action || action->isSeparator()) return false;
    // After the host's call is answered: what the entry does may take a
    // while, or quit.
    QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
    return true;
}

}  // namespace Platform

#include "StatusNotifierItem.moc"
