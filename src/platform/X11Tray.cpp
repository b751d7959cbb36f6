#include "platform/X11Tray.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <cstdlib>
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

xcb_screen_t* screenAt(xcb_connection_t* connection, int number) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (; it.rem; --number, xcb_screen_next(&it))
        if (number == 0) return it.data;
    return nullptr;
}

}  // namespace

namespace Platform {

X11Tray::X11Tray(QObject* parent) : QObject(parent) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // (The offscreen platform answers too, without a connection.)
    auto* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    connection_ = connection;
    // The screen of the display Qt opened, whether named by DISPLAY or by -display.
    screen_ = x11->display() ? XDefaultScreen(x11->display()) : 0;
    selection_ = atom(connection, "_NET_SYSTEM_TRAY_S" + std::to_string(screen_));
    managerAtom_ = atom(connection, "MANAGER");
    colorsAtom_ = atom(connection, "_NET_SYSTEM_TRAY_COLORS");
    visualAtom_ = atom(connection, "_NET_SYSTEM_TRAY_VISUAL");
    // A tray that starts announces itself to the root window, whose
    // structure events Qt already receives; one that ends destroys the
    // window whose events are asked for below.
    QCoreApplication::instance()->installNativeEventFilter(this);
    // Qt's own tray icon, when it learns of a new tray, asks for that
    // window's events afresh, replacing what this asked for. It says so
    // with this signal; answered after Qt is done with it, the events are
    // asked for again. The X11 platform's native interface is a QObject
    // whose class Qt does not publish, so the signal is connected by name,
    // as Qt's own tray icon does.
    auto* platform = static_cast<QObject*>(static_cast<void*>(QGuiApplication::platformNativeInterface()));
    if (platform && platform->metaObject()->indexOfSignal("systemTrayWindowChanged(QScreen*)") >= 0)
        connect(platform, SIGNAL(systemTrayWindowChanged(QScreen*)), this, SLOT(followManager()), Qt::QueuedConnection);
    followManager();
}

X11Tray::~X11Tray() {
    if (connection_) QCoreApplication::instance()->removeNativeEventFilter(this);
}

void X11Tray::followManager() {
    auto* connection = static_cast<xcb_connection_t*>(connection_);
    if (!connection) return;
    const bool wasPresent = present();
    const Owned<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection_), nullptr));
    manager_ = owner ? owner->owner : xcb_window_t(XCB_WINDOW_NONE);
    if (manager_ != XCB_WINDOW_NONE) {
        // Told when the tray changes its colours or ends. The mask is one
        // per connection, shared with Qt's own watch on the tray: added to,
        // not replaced.
        const Owned<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, manager_), nullptr));
        const uint32_t mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE |
                              XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection, manager_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection);
    }
    const Announced now = read();
    if (now == announced_ && present() == wasPresent) return;
    announced_ = now;
    emit changed();
}

X11Tray::Announced X11Tray::read() const {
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
        if (xcb_screen_t* screen = screenAt(connection, screen_)) {
            for (auto depth = xcb_screen_allowed_depths_iterator(screen); depth.rem; xcb_depth_next(&depth)) {
                for (auto type = xcb_depth_visuals_iterator(depth.data); type.rem; xcb_visualtype_next(&type))
                    if (type.data->visual_id == id) result.translucent = depth.data->depth == 32;
            }
        }
    }
    return result;
}

bool X11Tray::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    bool follow = false;
    switch (event->response_type & ~0x80) {
    case XCB_PROPERTY_NOTIFY: {
        const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
        follow = manager_ != XCB_WINDOW_NONE && notify->window == manager_ &&
                 (notify->atom == colorsAtom_ || notify->atom == visualAtom_);
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        follow = client->type == managerAtom_ && client->format == 32 && client->data.data32[1] == selection_;
        break;
    }
    case XCB_DESTROY_NOTIFY:
        follow =
            manager_ != XCB_WINDOW_NONE && static_cast<const xcb_destroy_notify_event_t*>(message)->window == manager_;
        break;
    default: break;
    }
    // After Qt has handled the event itself.
    if (follow) QMetaObject::invokeMethod(this, &X11Tray::followManager, Qt::QueuedConnection);
    return false;
}

}  // namespace Platform
