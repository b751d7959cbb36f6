/*
 * Puts a tray item on D-Bus: its state is exported as properties for desktop panels to read, and
 * their clicks come back as Qt signals. show() takes a bus name, exports the item and its menu,
 * then registers that name with the watcher; replies, owner changes and host signals decide when
 * to register again. attempt_, answering_, registered_ and the retry timer together track where
 * registration stands. The setters store a value before emitting its change, which the adaptor
 * forwards so that hosts can read the property anew.
 */
#include "platform/StatusNotifierItem.h"

#include "platform/StatusNotifierWatcher.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QTimer>

namespace Watcher = Platform::StatusNotifierWatcher;

namespace Platform::Sni {

// a(iiay): ARGB32 images in network byte order.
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

// The macro has to stand in the global namespace, and before the first use of the types as
// metatypes further down.
Q_DECLARE_METATYPE(Platform::Sni::Image)
Q_DECLARE_METATYPE(Platform::Sni::ToolTip)

using namespace Platform::Sni;

// The order of the writes is the wire format: two ints and a byte array inside one structure give
// (iiay). It must match the reading operator below and the type named in the introspection text.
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
    // The images go out as a nested array, so the fields give (sa(iiay)ss). An empty list still
    // carries its element type, so the signature stays the same without images.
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

const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString menuPath = QStringLiteral("/MenuBar");

// Turns each picture into width, height and four bytes per pixel, row by row without padding. A 22
// by 22 picture gives 22 * 22 * 4 = 1936 bytes.
Platform::Sni::Images images(const QList<QImage>& pictures) {
    Platform::Sni::Images result;
    for (const QImage& picture : pictures) {
        // Gives one 32-bit QRgb per pixel with the colours not premultiplied by alpha, whatever
        // the source format; the cast of the scan line below depends on it.
        const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
        QByteArray pixels;
        pixels.reserve(argb.width() * argb.height() * 4);
        for (int y = 0; y < argb.height(); ++y) {
            // The channels are taken out by value and appended as alpha, red, green, blue, so the
            // byte order does not depend on the machine: 0x80FF0010 becomes 80 FF 00 10.
            const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x)
                for (const int channel : {qAlpha(line[x]), qRed(line[x]), qGreen(line[x]), qBlue(line[x])})
                    pixels.append(static_cast<char>(channel));
        }
        result.push_back({argb.width(), argb.height(), pixels});
    }
    return result;
}

// Used by both the Status property and the NewStatus signal, so the two cannot disagree on the
// spelling.
QString statusName(bool needsAttention) {
    return needsAttention ? QStringLiteral("NeedsAttention") : QStringLiteral("Active");
}

void registerTypes() {
    // The static makes this run once per process, however many items are built. Image comes first
    // because the signatures of Images and ToolTip are built from its own.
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
    Q_PROPERTY(Platform::Sni::Images IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ noName)
    Q_PROPERTY(Platform::Sni::Images OverlayIconPixmap READ noImages)
    Q_PROPERTY(QString AttentionIconName READ attentionIconName)
    Q_PROPERTY(Platform::Sni::Images AttentionIconPixmap READ attentionIconPixmap)
    Q_PROPERTY(QString AttentionMovieName READ noName)
    Q_PROPERTY(Platform::Sni::ToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    // Being a child of the exported object is what makes this adaptor part of it on the bus. The
    // item's change signals are chained straight to the D-Bus signals of the interface.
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
    QString iconName() const { return item_.icon().name; }
    Images iconPixmap() const { return images(item_.icon().pixmaps); }
    QString attentionIconName() const { return item_.attentionIcon().name; }
    Images attentionIconPixmap() const { return images(item_.attentionIcon().pixmaps); }
    Images noImages() const { return {}; }
    QString noName() const { return {}; }
    // The tip's text travels as the title; the description stays empty and the icon is given by
    // name only, without pixels.
    ToolTip toolTip() const { return {item_.icon().name, {}, item_.toolTip(), {}}; }
    // A click is the item's own (the panel), not its menu.
    bool itemIsMenu() const { return false; }
    // The same path show() exports the menu on; the two must stay equal or a host finds no menu
    // there.
    QDBusObjectPath menu() const { return QDBusObjectPath(menuPath); }

public Q_SLOTS:
    void Activate(int x, int y) { emit item_.activated(QPoint(x, y)); }
    // Accepted and ignored: the introspection text announces the method, so a host that calls it
    // gets an ordinary reply instead of an error. Scroll does the same.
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
    // Outlives its use here: the object carrying the adaptor is a child of the item, which takes
    // its paths off the bus before it goes.
    StatusNotifierItem& item_;
};

// Only prepares the item; nothing reaches the bus until show(). The menu and the timer are
// children and go with it.
StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, QString id, QString title, QString iconFolder,
                                       QObject* parent)
    : QObject(parent),
      bus_(std::move(bus)),
      id_(std::move(id)),
      title_(std::move(title)),
      iconFolder_(std::move(iconFolder)),
      menu_(new DBusMenu(this)),
      retry_(new QTimer(this)) {
    // Has to come before the adaptor is exported, since D-Bus cannot marshal the icon and tooltip
    // properties until their types are known.
    registerTypes();
    retry_->setSingleShot(true);
    connect(retry_, &QTimer::timeout, this, &StatusNotifierItem::registerWithWatcher);
}

StatusNotifierItem::~StatusNotifierItem() {
    // A show() that failed has given its name back already, so there is nothing to undo.
    if (!shown_) return;
    bus_.unregisterObject(itemPath);
    bus_.unregisterObject(menuPath);
    bus_.unregisterService(service_);
}

// Puts the item on the bus and starts registering it. True means that it is exported, not that a
// watcher has accepted it, which is learned later. After a false the call may be repeated; after a
// true it does nothing more.
bool StatusNotifierItem::show() {
    if (shown_) return true;
    if (!bus_.isConnected()) return false;
    // Process 4242, for example, gets org.kde.StatusNotifierItem-4242-1.
    service_ = QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid());
    if (!bus_.registerService(service_)) return false;
    // A separate object carries the adaptor, so that deleting it after a failure removes the
    // adaptor too and the next show() starts with a new one.
    auto* item = new QObject(this);
    new ItemAdaptor(item, *this);
    if (!bus_.registerObject(itemPath, item, QDBusConnection::ExportAdaptors) || !menu_->exportOn(bus_, menuPath)) {
        bus_.unregisterObject(itemPath);
        bus_.unregisterService(service_);
        delete item;
        return false;
    }
    // Set only once both objects are exported: the destructor takes it as the sign that name and
    // paths are held, and it keeps the connections below from being made twice.
    shown_ = true;
    // A desktop panel that starts, or starts again, brings a watcher of its
    // own, which knows nothing of the item until it registers again.
    auto* watcher = new QDBusServiceWatcher(Watcher::service, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                registered_ = false;
                failures_ = 0;
                retry_->stop();
                // Turns a reply still on its way from the former owner into an old attempt. Such a
                // reply is dropped before it can clear answering_, so the flag is cleared here by
                // hand; left set, it would make hostRegistered() ignore every host.
                ++attempt_;
                answering_ = false;
                // Without an owner there is nobody to register with, and the next owner change
                // starts the timer.
                if (!owner.isEmpty()) retry_->start(Watcher::hostSettles);
            });
    bus_.connect(Watcher::service, Watcher::path, Watcher::service, QStringLiteral("StatusNotifierHostRegistered"), this,
                 SLOT(hostRegistered()));
    // Serves a watcher that is already running. If there is none, the error ends the attempt and
    // the owner change above takes over.
    registerWithWatcher();
    return true;
}

void StatusNotifierItem::hostRegistered() {
    // Registered twice, an item shows twice in some hosts (gtk-sni-tray),
    // one of them never updated again.
    if (registered_ || answering_ || retry_->isActive()) return;
    // Reached when an earlier round has ended without success, so the new host gets a full set of
    // retries.
    failures_ = 0;
    retry_->start(Watcher::hostSettles);
}

void StatusNotifierItem::registerWithWatcher() {
    QDBusMessage call = QDBusMessage::createMethodCall(Watcher::service, Watcher::path, Watcher::service,
                                                       QStringLiteral("RegisterStatusNotifierItem"));
    // The watcher is given the bus name alone; the object is found on the path fixed by itemPath.
    call << service_;
    const quint64 attempt = ++attempt_;
    // Holds from the call until its reply, an error or the timeout, so that a host appearing
    // meanwhile does not cause a second registration.
    answering_ = true;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(call, Watcher::callTimeout), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, attempt](QDBusPendingCallWatcher* answered) {
        answered->deleteLater();
        registrationAnswered(answered->reply(), attempt);
    });
}

void StatusNotifierItem::registrationAnswered(const QDBusMessage& reply, quint64 attempt) {
    // A later registration, or a watcher that has changed since, speaks now.
    if (attempt != attempt_) return;
    answering_ = false;
    if (reply.type() == QDBusMessage::ReplyMessage) {
        failures_ = 0;
        registered_ = true;
        return;
    }
    registered_ = false;
    // No watcher at all: the one that comes is followed by its name.
    const QString error = reply.errorName();
    // Retrying would be pointless while nobody owns the name, so no timer is started here.
    if (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
        error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return;
    if (failures_ >= Watcher::retries) return;
    // The old count sets the delay before it grows: firstRetry times 1, then 2, then 4. Once the
    // limit is reached, a new watcher or host has to start the next round.
    retry_->start(Watcher::firstRetry << failures_++);
}

// An equal icon is dropped, so hosts are not made to fetch the same pixels again. Before show() no
// adaptor listens, and the stored icon is simply what hosts read later.
void StatusNotifierItem::setIcon(const Icon& icon) {
    if (icon == icon_) return;
    icon_ = icon;
    emit iconChanged();
}

void StatusNotifierItem::setAttentionIcon(const Icon& icon) {
    if (icon == attentionIcon_) return;
    attentionIcon_ = icon;
    emit attentionIconChanged();
}

void StatusNotifierItem::setNeedsAttention(bool needsAttention) {
    if (needsAttention == needsAttention_) return;
    needsAttention_ = needsAttention;
    // Unlike the other changes this one carries its new value, so a host need not read the
    // property to learn it.
    emit statusChanged(statusName(needsAttention));
}

void StatusNotifierItem::setToolTip(const QString& text) {
    if (text == toolTip_) return;
    toolTip_ = text;
    emit toolTipChanged();
}

}  // namespace Platform

#include "StatusNotifierItem.moc"
