#include "platform/DBusMenu.h"
#include "platform/HostMenuTypes.h"
#include "platform/SystemTestSupport.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QGuiApplication>

namespace {

// What the host hears from the menu.
class Heard : public QObject {
    Q_OBJECT
public:
    std::vector<QDBusMessage> signals_;
public slots:
    void onSignal(const QDBusMessage& message) { signals_.push_back(message); }
};

// Actions need the application before they are made.
struct GuiApplication {
    GuiApplication() { testApp<QGuiApplication>(); }
};

class DBusMenuTest : public ::testing::Test, private GuiApplication {
protected:
    void SetUp() override {
        registerHostMenuTypes();
        OSTREL_REQUIRE_PEER(!PrivateBus::program().isEmpty(), "dbus-daemon");
        ASSERT_TRUE(bus_.start());
        app_ = QDBusConnection::connectToBus(bus_.address(), QStringLiteral("app"));
        host_ = QDBusConnection::connectToBus(bus_.address(), QStringLiteral("host"));
        menu_.setActions({&open_, &settings_, &separator_, &quit_});
        separator_.setSeparator(true);
        ASSERT_TRUE(menu_.exportOn(app_, QStringLiteral("/MenuBar")));
        for (const char* name : {"LayoutUpdated", "ItemsPropertiesUpdated"})
            ASSERT_TRUE(host_.connect(app_.baseService(), QStringLiteral("/MenuBar"),
                                      QStringLiteral("com.canonical.dbusmenu"), QString::fromLatin1(name), &heard_,
                                      SLOT(onSignal(QDBusMessage))));
        for (QAction* action : {&open_, &settings_, &quit_})
            QObject::connect(action, &QAction::triggered, [this, action] { triggered_.push_back(action->text()); });
    }

    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("app"));
        QDBusConnection::disconnectFromBus(QStringLiteral("host"));
    }

    QDBusMessage call(const QString& method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(app_.baseService(), QStringLiteral("/MenuBar"),
                                                              QStringLiteral("com.canonical.dbusmenu"), method);
        message.setArguments(arguments);
        QDBusPendingCall pending = host_.asyncCall(message);
        runUntil([&] { return pending.isFinished(); });
        return pending.reply();
    }

    // The entries' ids and labels, as the host lays the menu out.
    std::map<std::string, int> ids() {
        const QDBusMessage reply = call(QStringLiteral("GetLayout"), {0, -1, QStringList()});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        Platform::DBusMenu::Entry root;
        reply.arguments().at(1).value<QDBusArgument>() >> root;
        std::map<std::string, int> found;
        for (const auto& entry : root.children)
            found[entry.properties.value("type").toString() == "separator"
                      ? "—"
                      : entry.properties.value("label").toString().toStdString()] = entry.id;
        return found;
    }

    // A call's first output as text; a list of ids joined by commas.
    static QString output(const QDBusMessage& reply) {
        const QVariant first = reply.arguments().value(0);
        if (first.userType() == qMetaTypeId<QDBusVariant>()) return first.value<QDBusVariant>().variant().toString();
        if (first.userType() != qMetaTypeId<QDBusArgument>()) return first.toString();
        QStringList ids;
        for (const int id : qdbus_cast<QList<int>>(first)) ids.push_back(QString::number(id));
        return ids.join(QLatin1Char(','));
    }

    static QVariant events(QList<HostEvent> list) { return QVariant::fromValue(list); }
    static HostEvent clicked(int id) { return {id}; }

    PrivateBus bus_;
    QDBusConnection app_{QString()};
    QDBusConnection host_{QString()};
    QAction open_{"Ostrel Bridge"};
    QAction settings_{"Settings…"};
    QAction separator_;
    QAction quit_{"&Quit"};
    Platform::DBusMenu menu_;
    Heard heard_;
    std::vector<QString> triggered_;
};

// Every call a host makes, as xfce's and gtk-sni-tray's libdbusmenu and
// LXQt's own importer make them: clicks come as a group, entries it does not
// know come back as id errors, and a call that names only unknown ids fails.
TEST_F(DBusMenuTest, AnswersEveryCallAHostMakes) {
    const auto id = ids();
    ASSERT_EQ(id.size(), 4u);
    const int settings = id.at("Settings…");
    const int quit = id.at("_Quit");
    const int unknown = 99;

    const struct {
        const char* what;
        QString method;
        QVariantList arguments;
        bool ok;
        QString reply;  // the first output, as text
    } cases[] = {
        {"a click in a group", "EventGroup", {events({clicked(settings)})}, true, ""},
        {"a click on an unknown entry beside a known one", "EventGroup",
         {events({clicked(unknown), {quit, "hovered", QDBusVariant(0), 0}})}, true, "99"},
        {"only unknown entries", "EventGroup", {events({clicked(unknown)})}, false, ""},
        {"a single click", "Event", {quit, "clicked", QVariant::fromValue(QDBusVariant(QString())), 0u}, true, ""},
        {"a single event on an unknown entry", "Event",
         {unknown, "clicked", QVariant::fromValue(QDBusVariant(QString())), 0u}, false, ""},
        {"about to show the menu", "AboutToShow", {0}, true, "false"},
        {"about to show an unknown entry", "AboutToShow", {unknown}, false, ""},
        {"about to show a group", "AboutToShowGroup", {QVariant::fromValue(QList<int>{0, unknown})}, true, ""},
        {"about to show only unknown entries", "AboutToShowGroup", {QVariant::fromValue(QList<int>{unknown})},
         false, ""},
        {"a property", "GetProperty", {settings, "label"}, true, "Settings…"},
        {"a property an entry lacks", "GetProperty", {settings, "icon-name"}, false, ""},
        {"a property of an unknown entry", "GetProperty", {unknown, "label"}, false, ""},
        {"the layout under an unknown entry", "GetLayout", {unknown, -1, QStringList()}, false, ""},
    };
    for (const auto& c : cases) {
        const QDBusMessage reply = call(c.method, c.arguments);
        EXPECT_EQ(reply.type() == QDBusMessage::ReplyMessage, c.ok) << c.what << ": " << reply.errorMessage().toStdString();
        if (c.ok) {
            EXPECT_EQ(output(reply), c.reply) << c.what;
        }
    }
    // The group's id errors: only the unknown one.
    const QDBusMessage group = call("AboutToShowGroup", {QVariant::fromValue(QList<int>{0, unknown})});
    EXPECT_EQ(qdbus_cast<QList<int>>(group.arguments().at(1)), QList<int>{unknown});

    // Each click once, after its call was answered; hovering does nothing.
    EXPECT_TRUE(runUntil([&] { return triggered_.size() == 2; }));
    EXPECT_EQ(triggered_, (std::vector<QString>{"Settings…", "&Quit"}));

    // Every entry's properties when the host names none.
    const QDBusMessage all = call("GetGroupProperties", {QVariant::fromValue(QList<int>()), QStringList{"label"}});
    const auto properties = qdbus_cast<QList<HostProperties>>(all.arguments().at(0));
    ASSERT_EQ(properties.size(), 5);
    EXPECT_EQ(properties[2].properties, (QVariantMap{{"label", "Settings…"}}));
    EXPECT_TRUE(properties[3].properties.isEmpty());
}

// A host keeps the menu it laid out until it is told: a changed entry is
// announced with its new properties, an entry that comes or goes with a new
// layout, each under a new revision, and the ids of the entries stay.
TEST_F(DBusMenuTest, AnnouncesEveryChangeUnderANewRevision) {
    const auto before = ids();
    const uint revision = menu_.revision();

    settings_.setEnabled(false);
    settings_.setText("Preferences…");
    ASSERT_TRUE(runUntil([&] { return !heard_.signals_.empty(); }));
    runUntil([] { return false; }, std::chrono::milliseconds(100));
    ASSERT_EQ(heard_.signals_.size(), 1u) << "both changes in one announcement";
    const QDBusMessage updated = heard_.signals_.front();
    EXPECT_EQ(updated.member(), QString("ItemsPropertiesUpdated"));
    const auto changed = qdbus_cast<QList<HostProperties>>(updated.arguments().at(0));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0].id, before.at("Settings…"));
    EXPECT_EQ(changed[0].properties, (QVariantMap{{"label", "Preferences…"}, {"enabled", false}}));
    EXPECT_GT(menu_.revision(), revision);
    EXPECT_EQ(ids().at("Preferences…"), before.at("Settings…"));
    // A disabled entry is there, but a click does nothing.
    EXPECT_EQ(call("Event", {before.at("Settings…"), "clicked", QVariant::fromValue(QDBusVariant(0)), 0u}).type(),
              QDBusMessage::ReplyMessage);

    heard_.signals_.clear();
    QAction help("Help");
    menu_.setActions({&open_, &settings_, &help, &separator_, &quit_});
    ASSERT_TRUE(runUntil([&] { return !heard_.signals_.empty(); }));
    const QDBusMessage layout = heard_.signals_.front();
    EXPECT_EQ(layout.member(), QString("LayoutUpdated"));
    EXPECT_EQ(layout.arguments().at(0).toUInt(), menu_.revision());
    const auto after = ids();
    EXPECT_EQ(after.size(), 5u);
    EXPECT_EQ(after.at("_Quit"), before.at("_Quit"));
    EXPECT_TRUE(triggered_.empty());
}

}  // namespace

#include "DBusMenuSystemTest.moc"
