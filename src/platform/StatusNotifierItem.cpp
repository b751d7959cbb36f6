#include "platform/StatusNotifierItem.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QTimer>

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

}  // namespace Platform::Sni

Q_DECLARE_METATYPE(Platform::Sni::Image)
Q_DECLARE_METATYPE(Platform::Sni::ToolTip)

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
namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString menuPath = QStringLiteral("/MenuBar");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

// How long a call to the watcher may take, and how often, and how soon, a
// registration that a watcher could not take yet is asked for again: a
// watcher that has just taken its name exports its object a moment later.
constexpr int callTimeout = 2000;
constexpr int retries = 6;
constexpr int firstRetry = 200;

QString statusName(bool needsAttention) {
    return needsAttention ? QStringLiteral("NeedsAttention") : QStringLiteral("Active");
}

void registerTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<Image>();
        qDBusRegisterMetaType<Images>();
        qDBusRegisterMetaType<ToolTip>();
        return true;
    }();
    (void)registered;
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
    Q_PROPERTY(QString AttentionIconName READ attentionIconName)
    Q_PROPERTY(Platform::Sni::Images AttentionIconPixmap READ noImages)
    Q_PROPERTY(QString AttentionMovieName READ noName)
    Q_PROPERTY(Platform::Sni::ToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    ItemAdaptor(QObject* exported, StatusNotifierItem& item) : QDBusAbstractAdaptor(exported), item_(item) {
        connect(&item, &StatusNotifierItem::iconChanged, this, &ItemAdaptor::NewIcon);
        connect(&item, &StatusNotifierItem::attentionIconChanged, this, &ItemAdaptor::NewAttentionIcon);
        connect(&item, &StatusNotifierItem::statusChanged, this, &ItemAdaptor::NewStatus);
        connect(&item, &StatusNotifierItem::toolTipChanged, this, &ItemAdaptor::NewToolTip);
    }

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return item_.id(); }
    QString title() const { return item_.title(); }
    QString status() const { return statusName(item_.needsAttention()); }
    int windowId() const { return 0; }
    QString iconThemePath() const { return item_.iconFolder(); }
    QString iconName() const { return item_.iconName(); }
    QString attentionIconName() const { return item_.attentionIconName(); }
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

StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, QString id, QString title, QString iconFolder,
                                       QObject* parent)
    : QObject(parent),
      bus_(std::move(bus)),
      id_(std::move(id)),
      title_(std::move(title)),
      iconFolder_(std::move(iconFolder)),
      menu_(new DBusMenu(this)),
      retry_(new QTimer(this)) {
    registerTypes();
    retry_->setSingleShot(true);
    connect(retry_, &QTimer::timeout, this, &StatusNotifierItem::registerWithWatcher);
}

StatusNotifierItem::~StatusNotifierItem() {
    if (!shown_) return;
    bus_.unregisterObject(itemPath);
    bus_.unregisterObject(menuPath);
    bus_.unregisterService(service_);
}

bool StatusNotifierItem::show() {
    if (shown_) return true;
    if (!bus_.isConnected()) return false;
    service_ = QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid());
    if (!bus_.registerService(service_)) return false;
    auto* item = new QObject(this);
    new ItemAdaptor(item, *this);
    if (!bus_.registerObject(itemPath, item, QDBusConnection::ExportAdaptors) || !menu_->exportOn(bus_, menuPath)) {
        bus_.unregisterObject(itemPath);
        bus_.unregisterService(service_);
        delete item;
        return false;
    }
    shown_ = true;
    // A desktop panel that starts, or starts again, brings a watcher of its
    // own, which knows nothing of the item until it registers again.
    auto* watcher = new QDBusServiceWatcher(watcherService, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                setRegistered(false);
                failures_ = 0;
                retry_->stop();
                ++attempt_;
                if (!owner.isEmpty()) registerWithWatcher();
            });
    bus_.connect(watcherService, watcherPath, watcherService, QStringLiteral("StatusNotifierHostRegistered"), this,
                 SLOT(hostRegistered()));
    registerWithWatcher();
    return true;
}

void StatusNotifierItem::hostRegistered() {
    if (registered_ || retry_->isActive()) return;
    failures_ = 0;
    registerWithWatcher();
}

void StatusNotifierItem::registerWithWatcher() {
    QDBusMessage call = QDBusMessage::createMethodCall(watcherService, watcherPath, watcherService,
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << service_;
    const quint64 attempt = ++attempt_;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeout), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, attempt](QDBusPendingCallWatcher* answered) {
        answered->deleteLater();
        registrationAnswered(answered->reply(), attempt);
    });
}

void StatusNotifierItem::registrationAnswered(const QDBusMessage& reply, quint64 attempt) {
    // A later registration, or a watcher that has changed since, speaks now.
    if (attempt != attempt_) return;
    if (reply.type() == QDBusMessage::ReplyMessage) {
        failures_ = 0;
        setRegistered(true);
        return;
    }
    setRegistered(false);
    // No watcher at all: the one that comes is followed by its name.
    const QString error = reply.errorName();
    if (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return;
    if (failures_ >= retries) return;
    retry_->start(firstRetry << failures_++);
}

void StatusNotifierItem::setRegistered(bool registered) {
    if (registered == registered_) return;
    registered_ = registered;
    emit registeredChanged();
}

void StatusNotifierItem::setIconName(const QString& name) {
    if (name == iconName_) return;
    iconName_ = name;
    emit iconChanged();
}

void StatusNotifierItem::setNeedsAttention(bool needsAttention, const QString& attentionIconName) {
    if (attentionIconName != attentionIconName_) {
        attentionIconName_ = attentionIconName;
        emit attentionIconChanged();
    }
    if (needsAttention == needsAttention_) return;
    needsAttention_ = needsAttention;
    emit statusChanged(statusName(needsAttention));
}

void StatusNotifierItem::setToolTip(const QString& text) {
    if (text == toolTip_) return;
    toolTip_ = text;
    emit toolTipChanged();
}

}  // namespace Platform

#include "StatusNotifierItem.moc"
