#pragma once

#include <QString>

// What an item and a follower of hosts know of the session's
// StatusNotifierWatcher, and how patiently they talk to it.
namespace Platform::StatusNotifierWatcher {

inline const QString service = QStringLiteral("org.kde.StatusNotifierWatcher");
inline const QString path = QStringLiteral("/StatusNotifierWatcher");

// A call that takes longer than this counts as failed.
inline constexpr int callTimeout = 2000;
// A watcher that has just taken its name answers a moment later: a failed
// call is made again, first this soon, each time half as often, a few times.
inline constexpr int firstRetry = 200;
inline constexpr int retries = 6;
// A host registers before it has set itself up to show items, and
// gtk-sni-tray shows an item that registers in that moment twice, one of the
// two never updated again: a watcher or host that has just come is asked,
// and registered with, this much later.
inline constexpr int hostSettles = 500;

}  // namespace Platform::StatusNotifierWatcher
