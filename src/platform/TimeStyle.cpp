#include "platform/TimeStyle.h"

#include <unicode/datefmt.h>
#include <unicode/unistr.h>

#include <memory>

namespace Platform {

std::string mediumTime(std::chrono::system_clock::time_point time) {
    // One formatter per thread: ICU's formatters are not shared between threads.
    thread_local const std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium));
    if (!format) return {};
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    icu::UnicodeString text;
    format->format(static_cast<UDate>(ms), text);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

}  // namespace Platform
