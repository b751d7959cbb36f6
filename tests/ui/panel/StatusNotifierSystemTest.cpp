#include "platform/DBusMenu.h"
#include "platform/StatusNotifierItem.h"
#include "ui/common/TrayGlyph.h"
#include "ui/panel/OstrelBridgeApp.h"
#include "ui/panel/PanelView.h"
#include "ui/panel/TrayIcon.h"

#include "platform/HostMenuTypes.h"
#include "platform/SystemTestSupport.h"
#include "support/TestApplication.h"
#include "ui/common/FakeAppModel.h"
#include "ui/panel/FakePanel.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainterPath>
#include <QTimer>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// What the host hears from the item.
class Heard : public QObject {
    Q_OBJECT
public:
    QStringList signals_;
public slots:
    void onSignal(const QDBusMessage& message) { signals_.push_back(message.member()); }
};

using Problem = AppModelInterface::Problem;

// The application's session bus is made once per process: every test of
// this program talks on the same private bus.
class StatusNotifierTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testApp<QApplication>();
        registerHostMenuTypes();
        if (PrivateBus::program().isEmpty()) return;
        bus_ = new PrivateBus;
        if (!bus_->start()) return;
        // The application talks to its session bus: this one.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().toUtf8());
    }

    void SetUp() override {
        OSTREL_REQUIRE_PEER(!PrivateBus::program().isEmpty(), "dbus-daemon");
        ASSERT_FALSE(bus_->address().isEmpty());
        host_ = QDBusConnection::connectToBus(bus_->address(), QStringLiteral("host"));
        ASSERT_TRUE(host_.isConnected());
    }

    void TearDown() override { QDBusConnection::disconnectFromBus(QStringLiteral("host")); }

    // The application, set up, with its icons where the build puts them.
    std::unique_ptr<OstrelBridgeApp> startApp() {
        model_ = new FakeAppModel;
        model_->state.setupDone = true;
        auto app = std::make_unique<OstrelBridgeApp>(std::unique_ptr<AppModelInterface>(model_), SetupServices::live());
        app->setIconFolder(bundleIconFolder());
        app->start();
        return app;
    }

    // The icon folder inside the application directory, as the built
    // application has it.
    static QString bundleIconFolder() {
        return QDir::cleanPath(QFileInfo(QStringLiteral(OSTREL_BRIDGE_EXECUTABLE)).path() +
                               QStringLiteral("/../Resources/icons"));
    }

    QDBusMessage call(const QString& path, const QString& interface, const QString& method, QVariantList arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(service_, path, interface, method);
        message.setArguments(arguments);
        // Answered while this thread runs the application's events.
        QDBusPendingCall pending = host_.asyncCall(message);
        runUntil([&] { return pending.isFinished(); });
        return pending.reply();
    }

    // A property of the item as the host reads it.
    QVariant property(const QString& name) {
        const QDBusMessage reply =
            call(QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.freedesktop.DBus.Properties"),
                 QStringLiteral("Get"), {QStringLiteral("org.kde.StatusNotifierItem"), name});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << name.toStdString() << reply.errorMessage().toStdString();
        return reply.arguments().isEmpty() ? QVariant()
                                           : reply.arguments().constFirst().value<QDBusVariant>().variant();
    }

    // The tooltip's title: (sa(iiay)ss).
    QString toolTipTitle() {
        const QDBusArgument tip = property(QStringLiteral("ToolTip")).value<QDBusArgument>();
        QString icon, title, description;
        tip.beginStructure();
        tip >> icon;
        tip.beginArray();
        while (!tip.atEnd()) {
            tip.beginStructure();
            int width, height;
            QByteArray pixels;
            tip >> width >> height >> pixels;
            tip.endStructure();
        }
        tip.endArray();
        tip >> title >> description;
        tip.endStructure();
        return title;
    }

    // The pictures of a property of type a(iiay): ARGB32 in network byte order.
    std::vector<QImage> pictures(const QString& name) {
        const QDBusArgument list = property(name).value<QDBusArgument>();
        std::vector<QImage> found;
        list.beginArray();
        while (!list.atEnd()) {
            int width = 0, height = 0;
            QByteArray bytes;
            list.beginStructure();
            list >> width >> height >> bytes;
            list.endStructure();
            QImage picture(width, height, QImage::Format_ARGB32);
            for (int i = 0; i + 3 < bytes.size() && i / 4 < width * height; i += 4) {
                const auto byte = [&](int at) { return static_cast<uchar>(bytes[i + at]); };
                picture.setPixel(i / 4 % width, i / 4 / width, qRgba(byte(1), byte(2), byte(3), byte(0)));
            }
            found.push_back(picture);
        }
        list.endArray();
        return found;
    }

    // The menu's entries by label, as a dbusmenu host lays it out.
    std::map<QString, int> menuEntries() {
        const QDBusMessage reply = call("/MenuBar", "com.canonical.dbusmenu", "GetLayout", {0, -1, QStringList()});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        Platform::DBusMenu::Entry root;
        reply.arguments().at(1).value<QDBusArgument>() >> root;
        std::map<QString, int> entries;
        for (const auto& entry : root.children)
            entries[entry.properties.value("type").toString() == "separator"
                        ? "—"
                        : entry.properties.value("label").toString()] = entry.id;
        return entries;
    }

    // A click as xfce's and gtk-sni-tray's libdbusmenu send it: in a group.
    QDBusMessage click(int id) {
        return call("/MenuBar", "com.canonical.dbusmenu", "EventGroup", {QVariant::fromValue(QList<HostEvent>{{id}})});
    }

    static inline PrivateBus* bus_ = nullptr;
    QDBusConnection host_{QString()};
    FakeAppModel* model_ = nullptr;
    QString service_;
};

TEST_F(StatusNotifierTest, TheHostGetsTheSymbolicIconItsFolderTheStatusTheMenuAndTheClicks) {
    FakePanel panel(bus_->address(), 0ms);
    const auto app = startApp();
    ASSERT_TRUE(runUntil([&] { return app->tray().place() == TrayIcon::Place::statusNotifier; }));
    EXPECT_TRUE(app->panelIsPopup());

    // Registered with the watcher under its own name, from its own connection.
    ASSERT_TRUE(runUntil([&] { return !panel.watcher.registered.empty(); }));
    const auto [sender, name] = panel.watcher.registered.front();
    EXPECT_EQ(sender, QDBusConnection::sessionBus().baseService());
    EXPECT_TRUE(name.startsWith("org.kde.StatusNotifierItem-")) << name.toStdString();
    service_ = name;

    // The icon by name, found in the item's icon folder inside the
    // application directory, drawn from the glyph's own shapes.
    EXPECT_EQ(property("IconName").toString(), QString(TrayGlyph::plainName));
    const QString folder = property("IconThemePath").toString();
    EXPECT_EQ(folder, bundleIconFolder());
    EXPECT_TRUE(folder.endsWith("/Ostrel Bridge.app/Contents/Resources/icons")) << folder.toStdString();
    for (const auto& [iconName, art] : {std::pair{TrayGlyph::plainName, TrayGlyph::plainArt()},
                                        std::pair{TrayGlyph::warningName, TrayGlyph::warningArt()}}) {
        QFile file(QDir(folder).filePath(TrayGlyph::file(iconName)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        EXPECT_EQ(QString::fromUtf8(file.readAll()), TrayGlyph::svg(Symbols::outline(art), art.box)) << iconName;
    }
    // Hosts that take pictures (gtk-sni-tray) get the file's look as it is:
    // ink with an edge, at the sizes trays take.
    const std::vector<QImage> plain = pictures("IconPixmap");
    ASSERT_GE(plain.size(), 4u);
    const QImage& large = plain.back();
    EXPECT_EQ(large.size(), QSize(64, 64));
    const auto has = [](const QImage& picture, const QColor& colour) {
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (picture.pixel(x, y) == colour.rgb()) return true;
        return false;
    };
    EXPECT_TRUE(has(large, TrayGlyph::symbolicInk));
    EXPECT_TRUE(has(large, TrayGlyph::symbolicEdge));
    EXPECT_EQ(toolTipTitle(), QString("Ostrel Bridge"));
    EXPECT_EQ(property("Title").toString(), QString("Ostrel Bridge"));
    EXPECT_EQ(property("Status").toString(), QString("Active"));
    EXPECT_FALSE(property("ItemIsMenu").toBool());
    EXPECT_EQ(property("Menu").value<QDBusObjectPath>().path(), QString("/MenuBar"));

    // The menu, and a click on "Settings…" as hosts send it.
    const auto entries = menuEntries();
    EXPECT_EQ(entries.size(), 4u);
    ASSERT_TRUE(entries.count("Settings…"));
    const QDBusMessage clicked = click(entries.at("Settings…"));
    EXPECT_EQ(clicked.type(), QDBusMessage::ReplyMessage) << clicked.errorMessage().toStdString();
    EXPECT_TRUE(runUntil([&] { return app->settingsWindow().isVisible(); }));
    app->settingsWindow().hide();

    // The warning: a new icon name and status, announced, and said in words.
    Heard heard;
    for (const char* signal : {"NewIcon", "NewStatus"})
        ASSERT_TRUE(host_.connect(service_, "/StatusNotifierItem", "org.kde.StatusNotifierItem", signal, &heard,
                                  SLOT(onSignal(QDBusMessage))));
    model_->problemsValue = {{Problem::Kind::macSlept(), Problem::Severity::blocking, "Stopped.", std::nullopt}};
    emit model_->changed();
    EXPECT_TRUE(runUntil([&] { return heard.signals_.size() == 2; }));
    EXPECT_EQ(property("IconName").toString(), QString(TrayGlyph::warningName));
    EXPECT_EQ(property("Status").toString(), QString("NeedsAttention"));
    EXPECT_EQ(property("AttentionIconName").toString(), QString(TrayGlyph::warningName));
    const std::vector<QImage> warning = pictures("IconPixmap");
    EXPECT_EQ(warning, pictures("AttentionIconPixmap"));
    ASSERT_EQ(warning.size(), plain.size());
    EXPECT_NE(warning.back(), plain.back());
    EXPECT_EQ(toolTipTitle(), QString("Ostrel Bridge · Needs attention"));
    model_->problemsValue.clear();
    emit model_->changed();
    EXPECT_TRUE(runUntil([&] { return heard.signals_.size() == 4; }));
    EXPECT_EQ(property("IconName").toString(), QString(TrayGlyph::plainName));
    EXPECT_EQ(property("Status").toString(), QString("Active"));
    EXPECT_EQ(pictures("IconPixmap"), plain);

    // A click on the icon opens the panel beside the place the host names,
    // and a second one closes it.
    const QDBusMessage activated = call("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", {40, 12});
    EXPECT_EQ(activated.type(), QDBusMessage::ReplyMessage) << activated.errorMessage().toStdString();
    EXPECT_TRUE(runUntil([&] { return app->panel().isVisible(); }));
    EXPECT_LE(std::abs(app->panel().frameGeometry().top() - 12), 40);
    call("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", {40, 12});
    EXPECT_TRUE(runUntil([&] { return !app->panel().isVisible(); }));

    // "Quit" in the menu ends the application.
    QTimer::singleShot(0, [&] { click(entries.at("Quit")); });
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(10s);
    EXPECT_EQ(QApplication::exec(), 0);
}

// Panels that users run start after the application at login, take their
// bus name before they can answer, and start again while it runs: the item
// ends up with whichever watcher owns the name, and the panel becomes the
// icon's popup once one is there.
TEST_F(StatusNotifierTest, TheIconGoesToEveryPanelThatComesOrComesBack) {
    const auto app = startApp();
    ASSERT_TRUE(runUntil([&] { return app->tray().place().has_value(); }));
    EXPECT_EQ(app->tray().place(), TrayIcon::Place::none);
    EXPECT_FALSE(app->panelIsPopup());
    EXPECT_TRUE(app->panel().isVisible());
    app->panel().hide();

    for (int run = 0; run < 3; ++run) {
        // A panel whose watcher answers 300 ms after it took the name, and
        // whose host is registered from the start and says nothing, or says
        // so while the item's registration waits for its answer.
        FakePanel panel(bus_->address(), 300ms, run == 1);
        ASSERT_TRUE(runUntil([&] { return !panel.watcher.registered.empty(); })) << "run " << run;
        EXPECT_EQ(panel.watcher.registered.front().first, QDBusConnection::sessionBus().baseService());
        EXPECT_EQ(app->tray().place(), TrayIcon::Place::statusNotifier);
        EXPECT_TRUE(app->panelIsPopup());
        EXPECT_TRUE(runUntil([&] { return app->tray().statusNotifierItem()->isRegistered(); }));
        runUntil([] { return false; }, 200ms);
        EXPECT_EQ(panel.watcher.registered.size(), 1u) << "registered once with each watcher";
    }
    // Between two panels the item waits for the next, registered with none.
    EXPECT_TRUE(runUntil([&] { return !app->tray().statusNotifierItem()->isRegistered(); }));
    EXPECT_EQ(app->tray().place(), TrayIcon::Place::statusNotifier);
}

}  // namespace

#include "StatusNotifierSystemTest.moc"
