#include "platform/TrayColors.h"

#include <QGuiApplication>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using Owned = std::unique_ptr<Reply, FreeReply>;

xcb_atom_t atom(xcb_connection_t* connection, const std::string& name) {
    const Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The screen of the display the application opened ("host:display.screen").
int screenNumber() {
    const char* display = std::getenv("DISPLAY");
    if (!display) return 0;
    const char* colon = std::strrchr(display, ':');
    const char* dot = colon ? std::strchr(colon, '.') : nullptr;
    return dot ? std::atoi(dot + 1) : 0;
}

xcb_screen_t* screenAt(xcb_connection_t* connection, int number) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (; it.rem; --number, xcb_screen_next(&it))
        if (number == 0) return it.data;
    return nullptr;
}

}  // namespace

namespace Platform {

TrayColors::TrayColors(QObject* parent) : QObject(parent) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // (The offscreen platform answers too, without a connection.)
    auto* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    connection_ = connection;
    selection_ = atom(connection, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber()));
    colorsAtom_ = atom(connection, "_NET_SYSTEM_TRAY_COLORS");
    visualAtom_ = atom(connection, "_NET_SYSTEM_TRAY_VISUAL");
    QCoreApplication::instance()->installNativeEventFilter(this);
    // The X11 platform announces a tray that comes or goes; its native
    // interface is a QObject whose class Qt does not publish, so the signal
    // is connected by name, as Qt's own tray icon does.
    auto* platform = static_cast<QObject*>(static_cast<void*>(QGuiApplication::platformNativeInterface()));
    if (platform && platform->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)") >= 0)
        connect(platform, SIGNAL(systemTrayWindowChanged(QScreen*)), this, SLOT(followManager()));
    followManager();
}

TrayColors::~TrayColors() {
    if (connection_) QCoreApplication::instance()->removeNativeEventFilter(this);
}

void TrayColors::followManager() {
    auto* connection = static_cast<xcb_connection_t*>(connection_);
    if (!connection) return;
    const Owned<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection_), nullptr));
    manager_ = owner ? owner->owner : xcb_window_t(XCB_WINDOW_NONE);
    if (manager_ != XCB_WINDOW_NONE) {
        // Told when the tray changes its colours. The mask is one per
        // connection, shared with Qt's own watch on the tray: added to, not
        // replaced.
        const Owned<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, manager_), nullptr));
        const uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection, manager_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection);
    }
    const Announced now = read();
    if (now == announced_) return;
    announced_ = now;
    emit changed();
}

TrayColors::Announced TrayColors::read() const {
    Announced result;
    if (manager_ == XCB_WINDOW_NONE) return result;
    auto* connection = static_cast<xcb_connection_t*>(connection_);
    // Twelve 16-bit channels: foreground, error, warning, success.
    const Owned<xcb_get_property_reply_t> colors(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, manager_, colorsAtom_, XCB_ATOM_CARDINAL, 0, 12), nullptr));
    if (colors && colors->format == 32 && xcb_get_property_value_length(colors.get()) >= 12 * 4) {
        const auto* channel = static_cast<const uint32_t*>(xcb_get_property_value(colors.get()));
        result.foreground = QColor::fromRgba64(static_cast<quint16>(channel[0]), static_cast<quint16>(channel[1]),
                                               static_cast<quint16>(channel[2]));
    }
    const Owned<xcb_get_property_reply_t> visual(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, manager_, visualAtom_, XCB_ATOM_VISUALID, 0, 1), nullptr));
    if (visual && visual->format == 32 && xcb_get_property_value_length(visual.get()) >= 4) {
        const auto id = *static_cast<const xcb_visualid_t*>(xcb_get_property_value(visual.get()));
        if (xcb_screen_t* screen = screenAt(connection, screenNumber())) {
            for (auto depth = xcb_screen_allowed_depths_iterator(screen); depth.rem; xcb_depth_next(&depth)) {
                for (auto type = xcb_depth_visuals_iterator(depth.data); type.rem; xcb_visualtype_next(&type))
                    if (type.data->visual_id == id) result.translucent = depth.data->depth == 32;
            }
        }
    }
    return result;
}

bool TrayColors::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || manager_ == XCB_WINDOW_NONE) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) == XCB_PROPERTY_NOTIFY) {
        const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
        if (notify->window == manager_ && (notify->atom == colorsAtom_ || notify->atom == visualAtom_))
            QMetaObject::invokeMethod(this, &TrayColors::followManager, Qt::QueuedConnection);
    }
    return false;
}

}  // namespace Platform
