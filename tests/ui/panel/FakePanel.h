#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <utility>
#include <vector>

// The StatusNotifierWatcher of a desktop panel's tray, as the ones users run
// behave: its host is registered with it from the start and it never says so
// (xfce's and LXQt's), or it says so while it takes the first item, before
// it answers (gtk-sni-tray's). It writes down who registered.
class FakeWatcher final : public QDBusVirtualObject {
public:
    FakeWatcher(QDBusConnection connection, bool announcesHost)
        : connection_(std::move(connection)), announcesHost_(announcesHost) {}

    // The bus name each item registered from, and the name it gave.
    std::vector<std::pair<QString, QString>> registered;

    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierWatcher\">"
            "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
            "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
            "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
            "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        const QString member = message.member();
        if (member == QLatin1String("RegisterStatusNotifierItem") && message.arguments().size() == 1) {
            registered.emplace_back(message.service(), message.arguments().constFirst().toString());
            if (announcesHost_ && registered.size() == 1)
                connection_.send(QDBusMessage::createSignal(QStringLiteral("/StatusNotifierWatcher"),
                                                            QStringLiteral("org.kde.StatusNotifierWatcher"),
                                                            QStringLiteral("StatusNotifierHostRegistered")));
            return connection_.send(message.createReply());
        }
        if (member == QLatin1String("RegisterStatusNotifierHost")) return connection_.send(message.createReply());
        if (member == QLatin1String("Get") && message.arguments().size() == 2) {
            const QString name = message.arguments().at(1).toString();
            if (name == QLatin1String("IsStatusNotifierHostRegistered"))
                return connection_.send(message.createReply(QVariant::fromValue(QDBusVariant(true))));
            if (name == QLatin1String("ProtocolVersion"))
                return connection_.send(message.createReply(QVariant::fromValue(QDBusVariant(0))));
        }
        return false;
    }

private:
    QDBusConnection connection_;
    bool announcesHost_;
};

// One run of a desktop panel: a connection of its own that takes the
// watcher's name at once and, like gtk-sni-tray's, exports the watcher only
// `exportAfter` later (about 300 ms there). Its name goes with it.
class FakePanel {
public:
    FakePanel(const QString& address, std::chrono::milliseconds exportAfter, bool announcesHost = false)
        : name_(QStringLiteral("panel-%1").arg(++runs_)),
          connection_(QDBusConnection::connectToBus(address, name_)),
          watcher(connection_, announcesHost) {
        EXPECT_TRUE(connection_.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        QTimer::singleShot(exportAfter, &watcher, [this] {
            EXPECT_TRUE(connection_.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &watcher));
        });
    }
    ~FakePanel() {
        connection_.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        QDBusConnection::disconnectFromBus(name_);
    }

private:
    static inline int runs_ = 0;
    QString name_;
    QDBusConnection connection_;

public:
    FakeWatcher watcher;
};
