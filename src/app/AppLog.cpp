#include "app/AppLog.h"

// Only critical messages pass by default; the diagnostics below that level
// are for developers who ask for them.
Q_LOGGING_CATEGORY(appLog, "ostrel.app", QtCriticalMsg)
