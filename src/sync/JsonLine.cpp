#include "sync/JsonLine.h"

#include "platform/Text.h"
#include "sync/BridgeLine.h"

#include <cmath>
#include <limits>

namespace JsonLine {

namespace {

using namespace std::chrono;

constexpr sys_days referenceDate = sys_days{year{2001} / January / 1};

// Builds the value like nlohmann's own DOM parser, but refuses what a
// 64-bit-integer reader must not take silently: integers beyond the signed
// 64-bit range (nlohmann would keep them as unsigned or as floating point)
// and numbers that overflow to infinity.
class StrictDomParser : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    using Base = nlohmann::detail::json_sax_dom_parser<Json>;
    using Base::Base;

    bool number_unsigned(number_unsigned_t value) {
        if (value > static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) return false;
        return Base::number_unsigned(value);
    }

    bool number_float(number_float_t value, const string_t& token) {
        const bool integerToken = token.find_first_of(".eE") == string_t::npos;
        if (integerToken || !std::isfinite(value)) return false;
        return Base::number_float(value, token);
    }
};

}  // namespace

// ---- writing

Json numberJson(double value) {
    if (!std::isfinite(value)) throw EncodingError("cannot encode a number that is not finite");
    constexpr double exactIntegers = 9007199254740992.0;  // 2^53
    if (std::trunc(value) == value && std::fabs(value) < exactIntegers) {
        return static_cast<std::int64_t>(value);
    }
    return value;
}

Json dateJson(Date value) { return numberJson(duration<double>(value - referenceDate).count()); }

Json optionalTextsJson(const OptionalTexts& values) {
    Json out = Json::array();
    for (const auto& value : values) {
        if (value) {
            out.push_back(*value);
        } else {
            out.push_back(nullptr);
        }
    }
    return out;
}

std::string line(const Json& object) {
    try {
        std::string out = object.dump(-1, ' ', false, Json::error_handler_t::strict);
        out.push_back('\n');
        return out;
    } catch (const nlohmann::json::exception& error) {
        throw EncodingError(error.what());
    }
}

// ---- reading

std::optional<Json> parse(std::string_view line) {
    // nlohmann checks UTF-8 inside strings only; a line is text as a whole.
    if (!Platform::Text::isValidUtf8(line)) return std::nullopt;
    try {
        Json result;
        StrictDomParser parser(result, false);
        if (!Json::sax_parse(line.begin(), line.end(), &parser)) return std::nullopt;
        if (parser.is_errored()) return std::nullopt;
        return result;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

const Json& required(const Json& object, std::string_view key) {
    const Json* value = optional(object, key);
    if (value == nullptr) throw Rejected();
    return *value;
}

const Json* optional(const Json& object, std::string_view key) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) return nullptr;
    return &*found;
}

std::string text(const Json& value) {
    if (!value.is_string()) throw Rejected();
    // Text from outside is kept in NFC, like every name that enters the system.
    return Platform::Text::nfc(value.get_ref<const std::string&>());
}

std::int64_t integer(const Json& value) {
    // The parser admits only integers within the signed 64-bit range.
    if (!value.is_number_integer()) throw Rejected();
    return value.get<std::int64_t>();
}

bool boolean(const Json& value) {
    if (!value.is_boolean()) throw Rejected();
    return value.get<bool>();
}

double floating(const Json& value) {
    if (!value.is_number()) throw Rejected();
    const double number = value.get<double>();
    if (!std::isfinite(number)) throw Rejected();
    return number;
}

Date date(const Json& value) {
    const double seconds = floating(value);
    // Outside what the clock can hold (about the years 1678 to 2262) there is
    // no date to give back.
    const double limit = duration<double>(system_clock::duration::max()).count() / 2;
    if (std::fabs(seconds) >= limit) throw Rejected();
    return Date(referenceDate) + round<system_clock::duration>(duration<double>(seconds));
}

const Json& object(const Json& value) {
    if (!value.is_object()) throw Rejected();
    return value;
}

const Json& array(const Json& value) {
    if (!value.is_array()) throw Rejected();
    return value;
}

std::vector<std::string> texts(const Json& value) {
    return list<std::string>(value, [](const Json& element) { return text(element); });
}

OptionalTexts optionalTexts(const Json& value) {
    return list<std::optional<std::string>>(value, [](const Json& element) -> std::optional<std::string> {
        if (element.is_null()) return std::nullopt;
        return text(element);
    });
}

}  // namespace JsonLine
