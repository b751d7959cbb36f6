#include "platform/TimeStyle.h"

#include <unicode/datefmt.h>
#include <unicode/unistr.h>

#include <memory>

namespace Platform {

namespace {

std::string formatted(const icu::DateFormat* format, std::chrono::system_clock::time_point time) {
    if (format == nullptr) return {};
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    icu::UnicodeString text;
    format->format(static_cast<UDate>(ms), text);
    std::string utf8;
    text.toUTF8String(utf8);
    return utf8;
}

}  // namespace

// One formatter per thread and style: ICU's formatters are not shared between threads.

std::string mediumTime(std::chrono::system_clock::time_point time) {
    thread_local const std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium));
    return formatted(format.get(), time);
}

std::string abbreviatedDateTime(std::chrono::system_clock::time_point time) {
    thread_local const std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort));
    return formatted(format.get(), time);
}

}  // namespace Platform
