#pragma once

#include <chrono>
#include <string>

namespace Platform {

// The time of day in the user's locale and time zone, in the medium time
// style: hours, minutes and seconds ("2:03:07 PM", "14:03:07").
std::string mediumTime(std::chrono::system_clock::time_point time);

}  // namespace Platform
