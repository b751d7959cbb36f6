#include "platform/PlatformLog.h"

// Only critical messages pass by default; the diagnostics below that level
// are for developers who ask for them.
Q_LOGGING_CATEGORY(platformLog, "ostrel.platform", QtCriticalMsg)
