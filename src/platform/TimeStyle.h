#pragma once

#include <chrono>
#include <string>

namespace Platform {

// The time of day in the user's locale and time zone, in the medium time
// style: hours, minutes and seconds ("2:03:07 PM", "14:03:07").
std::string mediumTime(std::chrono::system_clock::time_point time);

// A date and time in the user's locale and time zone, the date abbreviated and
// the time without seconds ("Mar 5, 2026, 2:03 PM").
std::string abbreviatedDateTime(std::chrono::system_clock::time_point time);

}  // namespace Platform
