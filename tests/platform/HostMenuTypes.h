/*
 * Gives the test's host side the D-Bus forms of menu events and entry properties. The stream
 * operators write and read each struct field by field, and registerHostMenuTypes() makes them
 * known to QtDBus, which has to happen before a message carries one.
 */
#pragma once

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

// What a dbusmenu host sends and reads: an event on an entry (isvu) and an
// entry's properties (ia{sv}).
struct HostEvent {
    int id = 0;
    QString eventId = QStringLiteral("clicked");
    // Holds a string from the start because a D-Bus variant cannot be sent without a typed value.
    QDBusVariant data{QString()};
    uint timestamp = 0;
};
struct HostProperties {
    int id = 0;
    QVariantMap properties;
};

Q_DECLARE_METATYPE(HostEvent)
Q_DECLARE_METATYPE(HostProperties)

inline QDBusArgument& operator<<(QDBusArgument& argument, const HostEvent& event) {
    argument.beginStructure();
    // The order of the fields makes the signature isvu, and the reading operator must follow the
    // same order.
    argument << event.id << event.eventId << event.data << event.timestamp;
    argument.endStructure();
    return argument;
}
inline const QDBusArgument& operator>>(const QDBusArgument& argument, HostEvent& event) {
    argument.beginStructure();
    argument >> event.id >> event.eventId >> event.data >> event.timestamp;
    argument.endStructure();
    return argument;
}
inline QDBusArgument& operator<<(QDBusArgument& argument, const HostProperties& item) {
    argument.beginStructure();
    argument << item.id << item.properties;
    argument.endStructure();
    return argument;
}
inline const QDBusArgument& operator>>(const QDBusArgument& argument, HostProperties& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.endStructure();
    return argument;
}

// The lists are registered too, as QtDBus looks up each array type by itself.
inline void registerHostMenuTypes() {
    qDBusRegisterMetaType<HostEvent>();
    qDBusRegisterMetaType<QList<HostEvent>>();
    qDBusRegisterMetaType<HostProperties>();
    qDBusRegisterMetaType<QList<HostProperties>>();
}
