#include "platform/StatusNotifierItem.h"
#include "ui/common/TrayGlyph.h"
#include "ui/panel/OstrelBridgeApp.h"
#include "ui/panel/PanelView.h"

#include "platform/SystemTestSupport.h"
#include "support/TestApplication.h"
#include "ui/common/FakeAppModel.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainterPath>
#include <QDBusPendingCall>
#include <QThread>

#include <mutex>

namespace {

// Stands in for a desktop's tray: a StatusNotifierWatcher with a host that
// shows items, writing down who registered.
class FakeWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

    // The bus name the item registered from, and the name it gave.
    std::vector<std::pair<QString, QString>> registered() const {
        std::lock_guard lock(mutex_);
        return registered_;
    }

public slots:
    void RegisterStatusNotifierItem(const QString& service) {
        std::lock_guard lock(mutex_);
        registered_.emplace_back(message().service(), service);
    }
    void RegisterStatusNotifierHost(const QString&) {}

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<QString, QString>> registered_;
};

// What the host hears from the item.
class SignalCount : public QObject {
    Q_OBJECT
public:
    int newIcon = 0;
public slots:
    void onNewIcon() { ++newIcon; }
};

using Problem = AppModelInterface::Problem;

class StatusNotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        testApp<QApplication>();
        OSTREL_REQUIRE_PEER(!PrivateBus::program().isEmpty(), "dbus-daemon");
        ASSERT_TRUE(bus_.start());
        // The application talks to its session bus: this one.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus_.address().toUtf8());
        watcherThread_.start();
        watcher_ = std::make_unique<FakeWatcher>();
        watcher_->moveToThread(&watcherThread_);
        auto tray = QDBusConnection::connectToBus(bus_.address(), QStringLiteral("tray"));
        ASSERT_TRUE(tray.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        ASSERT_TRUE(tray.registerObject(QStringLiteral("/StatusNotifierWatcher"), watcher_.get(),
                                        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        host_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(bus_.address(), QStringLiteral("host")));
        ASSERT_TRUE(host_->isConnected());
    }

    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("tray"));
        QDBusConnection::disconnectFromBus(QStringLiteral("host"));
        watcherThread_.quit();
        watcherThread_.wait();
    }

    // A property of the item as the host reads it.
    QVariant property(const QString& name) {
        const QDBusMessage reply = call(QStringLiteral("/StatusNotifierItem"),
                                        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                        {QStringLiteral("org.kde.StatusNotifierItem"), name});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << name.toStdString() << reply.errorMessage().toStdString();
        return reply.arguments().isEmpty() ? QVariant() : reply.arguments().constFirst().value<QDBusVariant>().variant();
    }

    QDBusMessage call(const QString& path, const QString& interface, const QString& method, QVariantList arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(service_, path, interface, method);
        message.setArguments(arguments);
        // Answered while this thread runs the application's events.
        QDBusPendingCall pending = host_->asyncCall(message);
        runUntil([&] { return pending.isFinished(); });
        return pending.reply();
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

    PrivateBus bus_;
    QThread watcherThread_;
    std::unique_ptr<FakeWatcher> watcher_;
    std::unique_ptr<QDBusConnection> host_;
    QString service_;
};

// The icon folder inside the application directory, as the built
// application has it.
QString bundleIconFolder() {
    return QDir::cleanPath(QFileInfo(QStringLiteral(OSTREL_BRIDGE_EXECUTABLE)).path() +
                           QStringLiteral("/../Resources/icons"));
}

TEST_F(StatusNotifierTest, TheHostGetsTheSymbolicIconItsFolderTheMenuAndTheClicks) {
    auto* model = new FakeAppModel;
    model->state.setupDone = true;
    OstrelBridgeApp app(std::unique_ptr<AppModelInterface>(model), SetupServices::live());
    app.setIconFolder(bundleIconFolder());
    app.start();
    EXPECT_TRUE(app.panelIsPopup());

    // Registered with the watcher under its own name, from its own connection.
    ASSERT_TRUE(runUntil([&] { return !watcher_->registered().empty(); }));
    const auto [sender, name] = watcher_->registered().front();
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
    EXPECT_EQ(toolTipTitle(), QString("Ostrel Bridge"));
    EXPECT_EQ(property("Title").toString(), QString("Ostrel Bridge"));
    EXPECT_EQ(property("Status").toString(), QString("Active"));
    EXPECT_FALSE(property("ItemIsMenu").toBool());
    const QString menuPath = property("Menu").value<QDBusObjectPath>().path();
    EXPECT_EQ(menuPath, QString("/MenuBar"));

    // The menu, as a dbusmenu host lays it out.
    const QDBusMessage layoutReply =
        call(menuPath, "com.canonical.dbusmenu", "GetLayout", {0, -1, QStringList()});
    ASSERT_EQ(layoutReply.type(), QDBusMessage::ReplyMessage) << layoutReply.errorMessage().toStdString();
    Platform::StatusNotifierItem::MenuLayout layout;
    layoutReply.arguments().at(1).value<QDBusArgument>() >> layout;
    std::vector<std::string> entries;
    int settingsId = 0;
    for (const auto& entry : layout.children) {
        const QString label = entry.properties.value("label").toString();
        entries.push_back(entry.properties.value("type").toString() == "separator" ? "—" : label.toStdString());
        if (label == QString("Settings…")) settingsId = entry.id;
    }
    EXPECT_EQ(entries, (std::vector<std::string>{"Ostrel Bridge", "Settings…", "—", "Quit"}));
    call(menuPath, "com.canonical.dbusmenu", "Event", {settingsId, QString("clicked"),
                                                      QVariant::fromValue(QDBusVariant(QString())), 0u});
    EXPECT_TRUE(runUntil([&] { return app.settingsWindow().isVisible(); }));
    app.settingsWindow().hide();

    // The warning: a new icon name, announced, and said in words.
    SignalCount heard;
    ASSERT_TRUE(host_->connect(service_, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "NewIcon", &heard,
                               SLOT(onNewIcon())));
    model->problemsValue = {{Problem::Kind::macSlept(), Problem::Severity::blocking, "Stopped.", std::nullopt}};
    emit model->changed();
    EXPECT_TRUE(runUntil([&] { return heard.newIcon == 1; }));
    EXPECT_EQ(property("IconName").toString(), QString(TrayGlyph::warningName));
    EXPECT_EQ(toolTipTitle(), QString("Ostrel Bridge · Needs attention"));
    model->problemsValue.clear();
    emit model->changed();
    EXPECT_TRUE(runUntil([&] { return heard.newIcon == 2; }));
    EXPECT_EQ(property("IconName").toString(), QString(TrayGlyph::plainName));

    // A click on the icon opens the panel beside the place the host names,
    // and a second one closes it.
    const QDBusMessage activated = call("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", {40, 12});
    EXPECT_EQ(activated.type(), QDBusMessage::ReplyMessage) << activated.errorMessage().toStdString();
    EXPECT_TRUE(runUntil([&] { return app.panel().isVisible(); }));
    EXPECT_LE(std::abs(app.panel().frameGeometry().top() - 12), 40);
    call("/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate", {40, 12});
    EXPECT_TRUE(runUntil([&] { return !app.panel().isVisible(); }));
}

}  // namespace

#include "StatusNotifierSystemTest.moc"
