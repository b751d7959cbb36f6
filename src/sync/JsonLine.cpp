#include "sync/JsonLine.h"

#include "platform/Text.h"
#include "sync/BridgeLine.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <locale.h>

namespace JsonLine {

namespace {

using namespace std::chrono;

constexpr sys_days referenceDate = sys_days{year{2001} / January / 1};

// Builds the value of a line from outside, like nlohmann's own DOM parser
// but for two things. It marks what a 64-bit reader must not take silently
// (nlohmann would keep an integer beyond the signed 64-bit range as unsigned
// or as floating point) with NaN, which no reader takes: refusing them here
// would refuse the whole line for a key that nothing reads. And it appends
// each key of an object instead of looking it up first, so a line of many
// keys costs their number, not its square; a key written twice keeps its
// first place and its last value, as nlohmann's own parser does.
class LineDomBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit LineDomBuilder(Json& root) : root_(root) {}

    bool null() { return add(nullptr); }
    bool boolean(bool value) { return add(value); }
    bool number_integer(number_integer_t value) { return add(value); }

    bool number_unsigned(number_unsigned_t value) {
        if (value > static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) return outOfRange();
        return add(value);
    }

    bool number_float(number_float_t value, const string_t& token) {
        const bool integerToken = token.find_first_of(".eE") == string_t::npos;
        if (integerToken || !std::isfinite(value)) return outOfRange();
        return add(value);
    }

    bool string(string_t& value) { return add(std::move(value)); }
    bool binary(binary_t&) { return false; }  // text holds none

    bool start_object(std::size_t) { return open(Json::object()); }
    bool key(string_t& key) {
        key_ = std::move(key);
        return true;
    }
    bool end_object() {
        keepLastOfEachKey(open_.back()->get_ref<Json::object_t&>());
        open_.pop_back();
        return true;
    }

    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() {
        open_.pop_back();
        return true;
    }

    // nlohmann stops at a number that overflows to infinity before the
    // handlers above see it; the caller then reads the line once more.
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error) {
        if constexpr (std::is_same_v<Exception, nlohmann::detail::out_of_range>) {
            if (error.id == numberOverflow) overflowed_ = true;
        }
        errored_ = true;
        return false;
    }

    bool is_errored() const { return errored_; }
    bool overflowed() const { return overflowed_; }

private:
    static constexpr int numberOverflow = 406;

    bool outOfRange() { return add(std::numeric_limits<double>::quiet_NaN()); }

    // The value's place: the root, the end of the open array, or a new last
    // member of the open object. The open containers stay where they are
    // while only the innermost one grows.
    Json* place(Json value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& parent = *open_.back();
        if (parent.is_array()) {
            auto& elements = parent.get_ref<Json::array_t&>();
            elements.push_back(std::move(value));
            return &elements.back();
        }
        auto& members = parent.get_ref<Json::object_t&>();
        members.Container::emplace_back(std::move(key_), std::move(value));
        return &members.back().second;
    }

    bool add(Json value) {
        place(std::move(value));
        return true;
    }

    bool open(Json container) {
        open_.push_back(place(std::move(container)));
        return true;
    }

    static void keepLastOfEachKey(Json::object_t& object) {
        constexpr std::size_t fewMembers = 8;
        auto& members = static_cast<Json::object_t::Container&>(object);  // by position
        std::vector<std::size_t> later;                                   // positions of repeated keys
        if (members.size() <= fewMembers) {
            for (std::size_t i = 1; i < members.size(); ++i) {
                for (std::size_t j = 0; j < i; ++j) {
                    if (members[j].first != members[i].first) continue;
                    members[j].second = std::move(members[i].second);
                    later.push_back(i);
                    break;
                }
            }
        } else {
            std::unordered_map<std::string_view, std::size_t> first;
            first.reserve(members.size());
            for (std::size_t i = 0; i < members.size(); ++i) {
                const auto [found, inserted] = first.try_emplace(members[i].first, i);
                if (inserted) continue;
                members[found->second].second = std::move(members[i].second);
                later.push_back(i);
            }
        }
        for (auto i = later.rbegin(); i != later.rend(); ++i)
            object.erase(object.begin() + static_cast<std::ptrdiff_t>(*i));
    }

    Json& root_;
    std::vector<Json*> open_;
    string_t key_;
    bool errored_ = false;
    bool overflowed_ = false;
};

// An integer token beyond the unsigned 64-bit range: nlohmann reads it as a
// finite floating-point number, and the builder above marks it.
constexpr std::string_view outOfRangeToken = "99999999999999999999";

// Whether `token` is exactly one JSON number.
bool isNumberToken(std::string_view token) {
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < token.size() && token[i] >= '0' && token[i] <= '9') ++i;
        return i > start;
    };
    if (i < token.size() && token[i] == '-') ++i;
    if (i < token.size() && token[i] == '0') {
        ++i;
    } else if (!digits()) {
        return false;
    }
    if (i < token.size() && token[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < token.size() && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < token.size() && (token[i] == '+' || token[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == token.size();
}

bool overflows(std::string_view token) {
    // strtod in the C locale: the process's locale may want a decimal comma.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const std::string copy(token);
    return !std::isfinite(::strtod_l(copy.c_str(), nullptr, cLocale));
}

// Such a number outside strings is swapped for another that nlohmann reads
// and the builder above marks, so the line can be read to its end; nothing
// else of the line changes, and text that is not JSON stays not JSON. None
// when the line holds no such number.
std::optional<std::string> withFiniteNumbers(std::string_view line) {
    std::optional<std::string> out;
    std::size_t copied = 0;
    bool inString = false;
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (inString) {
            if (c == '\\') {
                i += 2;
                continue;
            }
            if (c == '"') inString = false;
            ++i;
            continue;
        }
        if (c == '"') {
            inString = true;
            ++i;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9')) {
            ++i;
            continue;
        }
        const std::size_t end = line.find_first_not_of("0123456789+-.eE", i);
        const std::string_view token = line.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i);
        if (isNumberToken(token) && overflows(token)) {
            if (!out) out.emplace();
            out->append(line.substr(copied, i - copied));
            out->append(outOfRangeToken);
            copied = i + token.size();
        }
        i += token.size();
    }
    if (out) out->append(line.substr(copied));
    return out;
}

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

std::string compact(const Json& value) {
    try {
        return value.dump(-1, ' ', false, Json::error_handler_t::strict);
    } catch (const nlohmann::json::exception& error) {
        throw EncodingError(error.what());
    }
}

std::string line(const Json& object) {
    std::string out = compact(object);
    out.push_back('\n');
    return out;
}

// ---- reading

std::optional<Json> parse(std::string_view line) {
    // nlohmann checks UTF-8 inside strings only; a line is text as a whole.
    if (!Platform::Text::isValidUtf8(line)) return std::nullopt;
    std::optional<std::string> finite;
    for (;;) {
        try {
            Json result;
            LineDomBuilder parser(result);
            if (Json::sax_parse(line.begin(), line.end(), &parser) && !parser.is_errored()) return result;
            // Rare: a number too large to be finite. Read the line once more
            // with such numbers swapped for ones the parser marks.
            if (!parser.overflowed() || finite) return std::nullopt;
        } catch (const std::exception&) {
            return std::nullopt;
        }
        finite = withFiniteNumbers(line);
        if (!finite) return std::nullopt;
        line = *finite;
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
