#include "ui/panel/TrayIcon.h"

#include "platform/StatusNotifierItem.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

}  // namespace

TrayIcon::TrayIcon(QMenu& menu, QObject* parent)
    : QObject(parent),
      menu_(menu),
      iconFolder_(defaultIconFolder()),
      systemTray_(new QSystemTrayIcon(this)),
      trayColors_(new Platform::TrayColors(this)),
      ink_(TrayGlyph::ink({}, QGuiApplication::palette())),
      plain_(TrayGlyph::icon(TrayGlyph::plainArt(), ink_)),
      warningIcon_(TrayGlyph::icon(TrayGlyph::warningArt(), ink_)) {
    systemTray_->setContextMenu(&menu_);
    connect(systemTray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) emit triggered();
    });
    connect(trayColors_, &Platform::TrayColors::changed, this, &TrayIcon::scheduleRecolour);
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
    systemTray_->setToolTip(toolTip);
    if (item_) item_->setToolTip(toolTip);
}

void TrayIcon::applyIcon() {
    systemTray_->setIcon(warning_ ? warningIcon_ : plain_);
    if (item_) item_->setIconName(QString::fromLatin1(warning_ ? TrayGlyph::warningName : TrayGlyph::plainName));
}

void TrayIcon::show() {
    if (shown_) return;
    shown_ = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        bus.connect(watcherService, QStringLiteral("/StatusNotifierWatcher"), watcherService,
                    QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(followHost()));
    }
    if (Platform::StatusNotifierItem::hostAvailable(bus) && showToHost()) return;
    // Qt shows the icon by itself once an X11 tray appears.
    systemTray_->show();
    trayColors_->refresh();
}

// A desktop panel that starts after the application brings its host later.
void TrayIcon::followHost() {
    if (item_ || !Platform::StatusNotifierItem::hostAvailable(QDBusConnection::sessionBus())) return;
    if (showToHost()) systemTray_->hide();
}

bool TrayIcon::showToHost() {
    auto* item = new Platform::StatusNotifierItem(QDBusConnection::sessionBus(), QStringLiteral("ostrel-bridge"),
                                                  QStringLiteral("Ostrel Bridge"), iconFolder_, this);
    item->setMenu(menu_.actions());
    item->setToolTip(toolTip_);
    item->setIconName(QString::fromLatin1(warning_ ? TrayGlyph::warningName : TrayGlyph::plainName));
    connect(item, &Platform::StatusNotifierItem::activated, this, [this](QPoint at) {
        clickedAt_ = at;
        emit triggered();
    });
    connect(item, &Platform::StatusNotifierItem::contextMenuRequested, this, [this](QPoint at) { menu_.popup(at); });
    if (!item->show()) {
        delete item;
        return false;
    }
    item_ = item;
    return true;
}

QRect TrayIcon::geometry() const {
    if (item_) return clickedAt_ ? QRect(*clickedAt_, QSize(1, 1)) : QRect();
    return systemTray_->geometry();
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
    if (item_) return;
    const Platform::TrayColors::Announced announced = trayColors_->announced();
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
    const QRect place = systemTray_->geometry();
    QScreen* screen = place.isEmpty() ? nullptr : QGuiApplication::screenAt(place.center());
    if (!screen) return std::nullopt;
    const QPixmap behind = screen->grabWindow(0, place.x(), place.y(), place.width(), place.height());
    QImage drawn(behind.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.setDevicePixelRatio(behind.devicePixelRatio());
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        systemTray_->icon().paint(&painter, QRect(QPoint(), place.size()));
    }
    return TrayGlyph::background(behind.toImage(), drawn);
}
