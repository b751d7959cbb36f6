#pragma once

#include <QLoggingCategory>

// Developer diagnostics of this layer ("ostrel.sync"): what the user's log does
// not show. Off unless switched on, e.g. QT_LOGGING_RULES="ostrel.*=true".
Q_DECLARE_LOGGING_CATEGORY(syncLog)
