#include "ui/panel/TrayIcon.h"

#include "platform/StatusNotifierItem.h"
#include "platform/SystemTestSupport.h"
#include "support/TestApplication.h"
#include "ui/common/Contrast.h"
#include "ui/panel/FakePanel.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QProcess>
#include <QScreen>

#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace {

// The tray icon on a real X server: Xvfb, one X screen shown as two monitors
// side by side (left 640 × 480 at 0, right 800 × 600 at 640), and a minimal
// tray manager put where a test wants it. The application talks to a
// session bus of its own, with no StatusNotifierItem host until a test
// starts one.
class X11TrayTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString xrandr = QStandardPaths::findExecutable(QStringLiteral("xrandr"));
        if (xvfb.isEmpty() || xrandr.isEmpty() || PrivateBus::program().isEmpty()) return;
        // Started before the application object, which needs its display.
        const std::optional<int> display = startServer(xvfb.toStdString());
        if (!display) return;
        qputenv("DISPLAY", ":" + QByteArray::number(*display));
        for (const char* monitor : {"left 640/169x480/127+0+0 none", "right 800/211x600/159+640+0 screen"}) {
            const std::string command = xrandr.toStdString() + " --setmonitor " + monitor + " >/dev/null";
            if (std::system(command.c_str()) != 0) return;
        }
        qputenv("QT_QPA_PLATFORM", "xcb");
        testApp<QApplication>();
        bus_ = new PrivateBus;
        if (!bus_->start()) return;
        // The application's session bus, made on first use: this one.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().toUtf8());
        ready_ = QGuiApplication::screens().size() == 2;
    }

    static void TearDownTestSuite() {
        if (server_ > 0) ::kill(server_, SIGTERM);
    }

    // Xvfb on a display it chooses, kept as it is when its last client
    // leaves (monitors included); its number, or none.
    static std::optional<int> startServer(const std::string& program) {
        int channel[2];
        if (::pipe(channel) != 0) return std::nullopt;
        server_ = ::fork();
        if (server_ == 0) {
            ::dup2(channel[1], STDOUT_FILENO);
            ::close(channel[0]);
            ::close(channel[1]);
            ::execl(program.c_str(), "Xvfb", "-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0",
                    "1440x600x24", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(channel[1]);
        FILE* out = ::fdopen(channel[0], "r");
        int display = -1;
        const bool read = out && std::fscanf(out, "%d", &display) == 1;
        if (out) std::fclose(out);
        return read ? std::optional<int>(display) : std::nullopt;
    }

    void SetUp() override {
        OSTREL_REQUIRE_PEER(!QStandardPaths::findExecutable("Xvfb").isEmpty(), "Xvfb");
        OSTREL_REQUIRE_PEER(!QStandardPaths::findExecutable("xrandr").isEmpty(), "xrandr");
        OSTREL_REQUIRE_PEER(!PrivateBus::program().isEmpty(), "dbus-daemon");
        ASSERT_TRUE(ready_) << "no X server with two monitors";
        QApplication::setPalette(palette_);
    }

    // A tray manager with its window at `place` in `background`, announcing
    // `foreground` when given; it ends with the object.
    struct MiniTray {
        QProcess process;
        quint32 window = 0;

        MiniTray(QRect place, const QString& background, const QString& foreground = {}) {
            QStringList arguments{QString::number(place.x()), QString::number(place.y()),
                                  QString::number(place.width()), QString::number(place.height()), background};
            if (!foreground.isEmpty()) arguments << foreground;
            process.start(QStringLiteral(OSTREL_MINI_TRAY), arguments);
            EXPECT_TRUE(runUntil([&] { return process.canReadLine(); })) << "the tray did not start";
            window = owner();
        }
        ~MiniTray() {
            process.terminate();
            process.waitForFinished();
        }

        // Says the tray's icons are to take `colour` now.
        void announce(QColor colour) const {
            uint32_t channels[12];
            for (int i = 0; i < 12; i += 3) {
                channels[i] = static_cast<uint32_t>(colour.red() * 0x101);
                channels[i + 1] = static_cast<uint32_t>(colour.green() * 0x101);
                channels[i + 2] = static_cast<uint32_t>(colour.blue() * 0x101);
            }
            xcb_change_property(connection(), XCB_PROP_MODE_REPLACE, window, atom("_NET_SYSTEM_TRAY_COLORS"),
                                XCB_ATOM_CARDINAL, 32, 12, channels);
            xcb_flush(connection());
        }

        // The icons docked in the tray and shown there.
        int shownIcons() const {
            std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
                xcb_query_tree_reply(connection(), xcb_query_tree(connection(), window), nullptr), &std::free);
            if (!tree) return 0;
            int shown = 0;
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
                std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
                    xcb_get_window_attributes_reply(connection(), xcb_get_window_attributes(connection(), children[i]),
                                                    nullptr),
                    &std::free);
                shown += attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            }
            return shown;
        }

        static xcb_connection_t* connection() {
            return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        }
        static xcb_atom_t atom(const char* name) {
            std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
                xcb_intern_atom_reply(connection(), xcb_intern_atom(connection(), 0, std::strlen(name), name), nullptr),
                &std::free);
            return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        }
        static xcb_window_t owner() {
            std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
                xcb_get_selection_owner_reply(
                    connection(), xcb_get_selection_owner(connection(), atom("_NET_SYSTEM_TRAY_S0")), nullptr),
                &std::free);
            return reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
        }
    };

    // The ink of the glyph as the tray shows it: a pixel inside its bar.
    static QColor ink(const TrayIcon& tray) {
        QImage drawn(44, 36, QImage::Format_ARGB32);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        tray.icon().paint(&painter, drawn.rect());
        painter.end();
        return drawn.pixelColor(11, 27);
    }

    // A light application: its text colour is the one to misread a dark tray with.
    static QPalette lightPalette() {
        QPalette palette = QApplication::palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        palette.setColor(QPalette::Window, QColor(0xef, 0xef, 0xef));
        return palette;
    }

    static inline pid_t server_ = 0;
    static inline PrivateBus* bus_ = nullptr;
    static inline bool ready_ = false;
    QPalette palette_ = lightPalette();
    QMenu menu_;
};

const QColor darkPanel(0x2b, 0x2b, 0x2b);
const QColor lightPanel(0xdc, 0xda, 0xd5);

// At login the application often starts before the panel: the tray that
// comes later takes the icon, and its colours are followed as it announces
// them, except where its own background leaves one unreadable.
TEST_F(X11TrayTest, ATrayThatStartsLaterTakesTheIconAndItsColoursAreFollowed) {
    TrayIcon tray(menu_);
    tray.setState(false, "Ostrel Bridge");
    tray.show();
    ASSERT_TRUE(runUntil([&] { return tray.place().has_value(); }));
    EXPECT_EQ(tray.place(), TrayIcon::Place::none);

    MiniTray panel(QRect(300, 0, 200, 26), darkPanel.name().mid(1), "eeeeec");
    ASSERT_TRUE(runUntil([&] { return tray.place() == TrayIcon::Place::x11; }));
    EXPECT_TRUE(runUntil([&] { return panel.shownIcons() == 1; }));
    EXPECT_TRUE(runUntil([&] { return ink(tray) == QColor(0xee, 0xee, 0xec); })) << ink(tray).name().toStdString();

    panel.announce(QColor(0xd0, 0xd0, 0xd0));
    EXPECT_TRUE(runUntil([&] { return ink(tray) == QColor(0xd0, 0xd0, 0xd0); })) << ink(tray).name().toStdString();

    // A light theme's text colour on a panel coloured dark.
    panel.announce(QColor(0x30, 0x30, 0x30));
    EXPECT_TRUE(runUntil([&] {
        return ink(tray) != QColor(0xd0, 0xd0, 0xd0) && Contrast::ratio(ink(tray), darkPanel) >= 3;
    })) << ink(tray).name().toStdString();
}

// The pixels behind an icon on a monitor that does not start at the
// screen's origin are read where the icon is.
TEST_F(X11TrayTest, ThePixelsBehindTheIconAreReadOnAMonitorAwayFromTheOrigin) {
    palette_.setColor(QPalette::WindowText, Qt::white);
    palette_.setColor(QPalette::Window, QColor(0x2a, 0x2a, 0x2a));
    QApplication::setPalette(palette_);
    const QRect place(1100, 0, 200, 26);
    MiniTray panel(place, lightPanel.name().mid(1));
    TrayIcon tray(menu_);
    tray.show();
    ASSERT_TRUE(runUntil([&] { return tray.place() == TrayIcon::Place::x11; }));
    // Docked: in the tray, not where the icon's window was made.
    ASSERT_TRUE(runUntil([&] { return place.contains(tray.geometry().center()); }));
    const QScreen* screen = QGuiApplication::screenAt(tray.geometry().center());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->name(), QString("right"));
    EXPECT_TRUE(runUntil([&] { return Contrast::ratio(ink(tray), lightPanel) >= 3; }))
        << ink(tray).name().toStdString();
}

// A panel with a StatusNotifierItem host that comes while the icon is in an
// X11 tray takes it over: always one icon.
TEST_F(X11TrayTest, AHostThatComesLaterTakesTheIconFromTheX11Tray) {
    MiniTray panel(QRect(300, 0, 200, 26), darkPanel.name().mid(1));
    TrayIcon tray(menu_);
    tray.show();
    ASSERT_TRUE(runUntil([&] { return panel.shownIcons() == 1; }));
    EXPECT_EQ(tray.place(), TrayIcon::Place::x11);

    FakePanel host(bus_->address(), 300ms);
    ASSERT_TRUE(runUntil([&] { return tray.place() == TrayIcon::Place::statusNotifier; }));
    EXPECT_TRUE(runUntil([&] { return !host.watcher.registered.empty(); }));
    EXPECT_TRUE(runUntil([&] { return panel.shownIcons() == 0; }));
}

}  // namespace
