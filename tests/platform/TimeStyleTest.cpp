/*
 * Checks that a time of day is written with its seconds in the default locale and time zone.
 */
#include "platform/TimeStyle.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <thread>

namespace {

using namespace std::chrono;

// Each thread makes its formatter on first use, from the defaults of that moment.
std::string mediumTimeIn(const char* locale, system_clock::time_point time) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(locale), status);
    std::string text;
    std::thread([&] { text = Platform::mediumTime(time); }).join();
    return text;
}

TEST(TimeStyleTest, HoursMinutesAndSecondsInTheUsersLocale) {
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("UTC"));
    // 1970 has 365 days, so this is 14:03:07 UTC on 1 January 1971.
    const system_clock::time_point time{hours(24 * 365) + hours(14) + minutes(3) + seconds(7)};
    EXPECT_EQ(mediumTimeIn("de_DE", time), "14:03:07");
    // U+202F, a narrow no-break space, stands before PM.
    EXPECT_EQ(mediumTimeIn("en_US", time), "2:03:07\u202FPM");
}

}  // namespace
