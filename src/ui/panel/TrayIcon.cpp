#include "ui/panel/TrayIcon.h"

#include "platform/StatusNotifierHostWatch.h"
#include "platform/StatusNotifierItem.h"
#include "platform/X11Tray.h"

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

std::optional<TrayIcon::Place> TrayIcon::choose(std::optional<bool> host, bool x11Tray, std::optional<Place> current) {
    // An icon handed to a host stays its item: a panel that restarts brings
    // its host back and the item registers again, and Qt's tray icon can't
    // always go back to an X11 tray once a host was there.
    if (current == Place::statusNotifier || host == true) return Place::statusNotifier;
    // Until the bus answers, an X11 tray may yet give way to a host.
    if (!host) return std::nullopt;
    return x11Tray ? Place::x11 : Place::none;
}

TrayIcon::TrayIcon(QMenu& menu, QObject* parent)
    : QObject(parent),
      menu_(menu),
      iconFolder_(defaultIconFolder()),
      x11Tray_(new Platform::X11Tray(this)),
      ink_(TrayGlyph::ink({}, QGuiApplication::palette())),
      plain_(TrayGlyph::icon(TrayGlyph::plainArt(), ink_)),
      warningIcon_(TrayGlyph::icon(TrayGlyph::warningArt(), ink_)) {
    connect(x11Tray_, &Platform::X11Tray::changed, this, [this] {
        follow();
        scheduleRecolour();
    });
    // The palette's changes, and each time the X11 tray shows the icon anew
    // (the only moment what lies behind it can have changed).
    qApp->installEventFilter(this);
}

TrayIcon::~TrayIcon() { qApp->removeEventFilter(this); }

QString TrayIcon::defaultIconFolder() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources/icons"));
}

void TrayIcon::setState(bool warning, const QString& toolTip) {
    warning_ = warning;
    toolTip_ = toolTip;
    applyIcon();
    if (systemTray_) systemTray_->setToolTip(toolTip);
    if (item_) item_->setToolTip(toolTip);
}

namespace {

// The icon of that name for a host. Hosts that take pictures rather than a
// name (gtk-sni-tray) show the symbolic file's own look: its ink with its
// edge, at the sizes trays take.
Platform::StatusNotifierItem::Icon hostIcon(const char* name, const Symbols::Art& art) {
    const QIcon drawn = TrayGlyph::icon(art, {TrayGlyph::symbolicInk, TrayGlyph::symbolicEdge});
    Platform::StatusNotifierItem::Icon icon{QString::fromLatin1(name), {}};
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        QImage picture(side, side, QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        drawn.paint(&painter, picture.rect());
        painter.end();
        icon.pixmaps.push_back(picture);
    }
    return icon;
}

}  // namespace

void TrayIcon::applyIcon() {
    if (systemTray_) systemTray_->setIcon(icon());
    if (!item_) return;
    static const auto plain = hostIcon(TrayGlyph::plainName, TrayGlyph::plainArt());
    static const auto warning = hostIcon(TrayGlyph::warningName, TrayGlyph::warningArt());
    item_->setIcon(warning_ ? warning : plain);
    item_->setAttentionIcon(warning);
    item_->setNeedsAttention(warning_);
}

void TrayIcon::show() {
    if (hostWatch_) return;
    hostWatch_ = new Platform::StatusNotifierHostWatch(QDBusConnection::sessionBus(), this);
    connect(hostWatch_, &Platform::StatusNotifierHostWatch::changed, this, &TrayIcon::follow);
    follow();
}

void TrayIcon::follow() {
    if (!hostWatch_) return;
    std::optional<Place> next = choose(hostWatch_->available(), x11Tray_->present(), place_);
    if (next == place_) return;
    if (next == Place::statusNotifier && !showToHost()) next = choose(false, x11Tray_->present(), std::nullopt);
    if (next == Place::x11) showInX11Tray();
    // Always one icon: the host's, or the one Qt docks into an X11 tray
    // whenever there is one.
    if (next == Place::statusNotifier && systemTray_) systemTray_->hide();
    if (next == place_) return;
    place_ = next;
    emit placeChanged();
}

bool TrayIcon::showToHost() {
    if (item_) return true;
    auto* item = new Platform::StatusNotifierItem(QDBusConnection::sessionBus(), QStringLiteral("ostrel-bridge"),
                                                  QStringLiteral("Ostrel Bridge"), iconFolder_, this);
    item->menu().setActions(menu_.actions());
    // A host names no place for its icon but where it was clicked; the
    // pointer that opens the menu stands on the icon too.
    connect(item, &Platform::StatusNotifierItem::activated, this, [this](QPoint at) {
        hostPoint_ = at;
        emit triggered();
    });
    connect(&item->menu(), &Platform::DBusMenu::aboutToShow, this, [this] { hostPoint_ = QCursor::pos(); });
    connect(item, &Platform::StatusNotifierItem::contextMenuRequested, this, [this](QPoint at) {
        hostPoint_ = at;
        menu_.popup(at);
    });
    if (!item->show()) {
        delete item;
        return false;
    }
    item_ = item;
    applyIcon();
    item_->setToolTip(toolTip_);
    return true;
}

void TrayIcon::showInX11Tray() {
    if (systemTray_) return;
    systemTray_ = new QSystemTrayIcon(this);
    systemTray_->setContextMenu(&menu_);
    connect(systemTray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) emit triggered();
    });
    systemTray_->setIcon(icon());
    systemTray_->setToolTip(toolTip_);
    // Qt docks it into the tray now and into every tray that comes later.
    systemTray_->show();
    x11Tray_->refresh();
}

QRect TrayIcon::geometry() const {
    if (place_ == Place::statusNotifier) return hostPoint_ ? QRect(*hostPoint_, QSize(1, 1)) : QRect();
    return systemTray_ ? systemTray_->geometry() : QRect();
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ApplicationPaletteChange:
        if (watched == qApp) scheduleRecolour();
        break;
    case QEvent::Paint:
        // Qt's own window for the icon in an X11 tray.
        if (watched->objectName() == QLatin1String("QSystemTrayIconSys")) scheduleRecolour();
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

// Once the current event is done: the icon's window has been drawn and what
// lies behind it can be read.
void TrayIcon::scheduleRecolour() {
    if (recolourPending_) return;
    recolourPending_ = true;
    QTimer::singleShot(0, this, &TrayIcon::recolour);
}

void TrayIcon::recolour() {
    recolourPending_ = false;
    if (place_ == Place::statusNotifier) return;
    const Platform::X11Tray::Announced announced = x11Tray_->announced();
    TrayGlyph::Tray tray{std::nullopt, announced.foreground};
    if (!announced.translucent) tray.background = background();
    const TrayGlyph::Ink ink = TrayGlyph::ink(tray, QGuiApplication::palette());
    if (ink == ink_) return;
    ink_ = ink;
    plain_ = TrayGlyph::icon(TrayGlyph::plainArt(), ink_);
    warningIcon_ = TrayGlyph::icon(TrayGlyph::warningArt(), ink_);
    applyIcon();
}

// The screen where the icon stands, less the pixels its own drawing covers.
std::optional<QColor> TrayIcon::background() const {
    const QRect place = systemTray_ ? systemTray_->geometry() : QRect();
    QScreen* screen = place.isEmpty() ? nullptr : QGuiApplication::screenAt(place.center());
    if (!screen) return std::nullopt;
    // The screen reads its pixels from its own top-left corner.
    const QPoint at = place.topLeft() - screen->geometry().topLeft();
    const QPixmap behind = screen->grabWindow(0, at.x(), at.y(), place.width(), place.height());
    QImage drawn(behind.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.setDevicePixelRatio(behind.devicePixelRatio());
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        icon().paint(&painter, QRect(QPoint(), place.size()));
    }
    return TrayGlyph::background(behind.toImage(), drawn);
}
