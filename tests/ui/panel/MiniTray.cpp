// A minimal X11 system tray for the tray icon's tests: a window of one colour
// at a given place on the root window that takes the screen's tray
// selection, announces itself as the tray specification says, optionally
// asks its icons for a colour (_NET_SYSTEM_TRAY_COLORS), and takes in every
// icon that asks to dock, side by side. It prints "ready" once it is the
// tray; when it is stopped, its window and selection go with it.
//
//   mini-tray X Y WIDTH HEIGHT BACKGROUND [FOREGROUND]   (colours as rrggbb)
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const std::string& name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

uint32_t rgb(const char* text) { return static_cast<uint32_t>(std::strtoul(text, nullptr, 16)); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6 && argc != 7) {
        std::fputs("usage: mini-tray X Y WIDTH HEIGHT BACKGROUND [FOREGROUND]\n", stderr);
        return 2;
    }
    const auto x = static_cast<int16_t>(std::atoi(argv[1]));
    const auto y = static_cast<int16_t>(std::atoi(argv[2]));
    const auto width = static_cast<uint16_t>(std::atoi(argv[3]));
    const auto height = static_cast<uint16_t>(std::atoi(argv[4]));
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) return 1;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
    xcb_screen_t* screen = screens.data;

    // A 24-bit truecolor root: the background is its pixel value.
    const xcb_window_t tray = xcb_generate_id(connection);
    const uint32_t values[] = {rgb(argv[5]), 1, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, tray, screen->root, x, y, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(connection, tray);

    if (argc == 7) {
        // Foreground, error, warning, success: sixteen bits a channel.
        const uint32_t colour = rgb(argv[6]);
        uint32_t channels[12];
        for (int i = 0; i < 12; i += 3) {
            channels[i] = ((colour >> 16) & 0xff) * 0x101;
            channels[i + 1] = ((colour >> 8) & 0xff) * 0x101;
            channels[i + 2] = (colour & 0xff) * 0x101;
        }
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, tray, atom(connection, "_NET_SYSTEM_TRAY_COLORS"),
                            XCB_ATOM_CARDINAL, 32, 12, channels);
    }

    const xcb_atom_t selection = atom(connection, "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber));
    xcb_set_selection_owner(connection, tray, selection, XCB_CURRENT_TIME);
    xcb_client_message_event_t manager{};
    manager.response_type = XCB_CLIENT_MESSAGE;
    manager.format = 32;
    manager.window = screen->root;
    manager.type = atom(connection, "MANAGER");
    manager.data.data32[0] = XCB_CURRENT_TIME;
    manager.data.data32[1] = selection;
    manager.data.data32[2] = tray;
    xcb_send_event(connection, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&manager));
    xcb_flush(connection);
    std::puts("ready");
    std::fflush(stdout);

    const xcb_atom_t opcode = atom(connection, "_NET_SYSTEM_TRAY_OPCODE");
    const uint16_t side = height > 4 ? height - 4 : height;
    int16_t next = 2;
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        if ((event->response_type & ~0x80) == XCB_CLIENT_MESSAGE) {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            // SYSTEM_TRAY_REQUEST_DOCK
            if (message->type == opcode && message->data.data32[1] == 0) {
                const xcb_window_t icon = message->data.data32[2];
                xcb_reparent_window(connection, icon, tray, next, 2);
                const uint32_t size[] = {side, side};
                xcb_configure_window(connection, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
                xcb_map_window(connection, icon);
                xcb_flush(connection);
                next = static_cast<int16_t>(next + side + 2);
            }
        }
        std::free(event);
    }
    return 0;
}
