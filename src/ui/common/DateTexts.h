#pragma once

#include <chrono>
#include <string>

// Dates as the settings window writes them, in a locale and time zone. The
// clock is given, so that "today" and "… ago" can be tested.
namespace DateTexts {

using Date = std::chrono::system_clock::time_point;

struct Context {
    Date now;
    std::string locale;    // ICU name ("en_US"); empty for the user's own
    std::string timeZone;  // IANA name ("Europe/Berlin"); empty for the user's own

    // The user's locale and time zone at this moment.
    static Context current();
};

// Medium date and short time; "Today" or "Yesterday" (in the locale's words)
// in place of the date when it is one of those days.
std::string relativeDateTime(Date date, const Context& context);
// Abbreviated date and short time: "Dec 17, 2026, 3:04 PM".
std::string abbreviatedDateTime(Date date, const Context& context);
// The same with the seconds: "Dec 17, 2026, 3:04:09 PM", which tells apart
// two dates of one minute.
std::string abbreviatedDateTimeWithSeconds(Date date, const Context& context);
// The time from `date` to now in its two largest units: "2 minutes, 5 seconds".
std::string elapsed(Date date, const Context& context);

}  // namespace DateTexts
