#include "ui/common/DateTexts.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/reldatefmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace DateTexts {

namespace {

icu::Locale localeOf(const Context& context) {
    return context.locale.empty() ? icu::Locale::getDefault() : icu::Locale(context.locale.c_str());
}

icu::TimeZone* zoneOf(const Context& context) {
    if (context.timeZone.empty()) return icu::TimeZone::createDefault();
    return icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(context.timeZone));
}

UDate udate(Date date) {
    return static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(date.time_since_epoch()).count());
}

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::unique_ptr<icu::DateFormat> formatter(icu::DateFormat::EStyle dateStyle, const Context& context,
                                           icu::DateFormat::EStyle timeStyle = icu::DateFormat::kShort) {
    std::unique_ptr<icu::DateFormat> format(
        dateStyle == icu::DateFormat::kNone
            ? icu::DateFormat::createTimeInstance(timeStyle, localeOf(context))
            : icu::DateFormat::createDateTimeInstance(dateStyle, timeStyle, localeOf(context)));
    if (format) format->adoptTimeZone(zoneOf(context));
    return format;
}

std::string format(icu::DateFormat::EStyle dateStyle, Date date, const Context& context,
                   icu::DateFormat::EStyle timeStyle = icu::DateFormat::kShort) {
    const auto format = formatter(dateStyle, context, timeStyle);
    if (!format) return {};
    icu::UnicodeString text;
    format->format(udate(date), text);
    return utf8(text);
}

// Calendar days from now's day to the date's day in the context's zone:
// 0 today, -1 yesterday.
std::optional<int> dayOffset(Date date, const Context& context) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zoneOf(context), localeOf(context), status));
    if (U_FAILURE(status)) return std::nullopt;
    const auto startOfDay = [&](UDate time) {
        calendar->setTime(time, status);
        calendar->set(UCAL_HOUR_OF_DAY, 0);
        calendar->set(UCAL_MINUTE, 0);
        calendar->set(UCAL_SECOND, 0);
        calendar->set(UCAL_MILLISECOND, 0);
        return calendar->getTime(status);
    };
    const UDate day = startOfDay(udate(date));
    calendar->setTime(startOfDay(udate(context.now)), status);
    const int offset = calendar->fieldDifference(day, UCAL_DATE, status);
    if (U_FAILURE(status)) return std::nullopt;
    return offset;
}

}  // namespace

Context Context::current() { return {std::chrono::system_clock::now(), {}, {}}; }

std::string relativeDateTime(Date date, const Context& context) {
    const std::optional<int> offset = dayOffset(date, context);
    if (!offset || (*offset != 0 && *offset != -1)) return format(icu::DateFormat::kMedium, date, context);

    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter relative(localeOf(context), nullptr, UDAT_STYLE_LONG,
                                            UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE, status);
    icu::UnicodeString day;
    relative.format(*offset == 0 ? UDAT_DIRECTION_THIS : UDAT_DIRECTION_LAST, UDAT_ABSOLUTE_DAY, day, status);
    const auto time = formatter(icu::DateFormat::kNone, context);
    if (U_FAILURE(status) || !time) return format(icu::DateFormat::kMedium, date, context);
    icu::UnicodeString timeText;
    time->format(udate(date), timeText);
    icu::UnicodeString combined;
    relative.combineDateAndTime(day, timeText, combined, status);
    if (U_FAILURE(status)) return format(icu::DateFormat::kMedium, date, context);
    return utf8(combined);
}

std::string abbreviatedDateTime(Date date, const Context& context) {
    return format(icu::DateFormat::kMedium, date, context);
}

std::string abbreviatedDateTimeWithSeconds(Date date, const Context& context) {
    return format(icu::DateFormat::kMedium, date, context, icu::DateFormat::kMedium);
}

std::string elapsed(Date date, const Context& context) {
    using namespace std::chrono;
    const auto seconds = std::max<int64_t>(0, duration_cast<std::chrono::seconds>(context.now - date).count());
    using Unit = icu::MeasureUnit* (*)(UErrorCode&);
    const std::array<std::pair<int64_t, Unit>, 4> units{{
        {86400, icu::MeasureUnit::createDay},
        {3600, icu::MeasureUnit::createHour},
        {60, icu::MeasureUnit::createMinute},
        {1, icu::MeasureUnit::createSecond},
    }};

    UErrorCode status = U_ZERO_ERROR;
    std::vector<icu::Measure> measures;
    int64_t rest = seconds;
    for (const auto& [length, unit] : units) {
        const int64_t count = rest / length;
        rest %= length;
        // The largest unit that counts, then the next one if it counts too.
        if (measures.empty() && count == 0 && length != 1) continue;
        if (!measures.empty() && count == 0) break;
        measures.emplace_back(icu::Formattable(count), unit(status), status);
        if (measures.size() == 2) break;
    }
    icu::MeasureFormat measureFormat(localeOf(context), UMEASFMT_WIDTH_WIDE, status);
    icu::UnicodeString text;
    icu::FieldPosition position;
    measureFormat.formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), text, position, status);
    if (U_FAILURE(status)) return std::to_string(seconds) + " s";
    return utf8(text);
}

}  // namespace DateTexts
