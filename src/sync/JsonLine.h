#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The JSON side of the bridge line messages, shared by the message types.
// Writing throws EncodingError (BridgeLine.h); reading throws Rejected, which
// decodeLine() turns into "no message", so nothing escapes a decoder.
namespace JsonLine {

using Json = nlohmann::ordered_json;
using Date = std::chrono::system_clock::time_point;
using OptionalTexts = std::vector<std::optional<std::string>>;

// ---- writing

// A finite number; whole values are written as integers ("60", not "60.0").
Json numberJson(double value);
// Seconds, with fraction, since 2001-01-01 00:00:00 UTC.
Json dateJson(Date value);
// A list whose absent elements are null, so positions are kept.
Json optionalTextsJson(const OptionalTexts& values);
// The compact text of a value.
std::string compact(const Json& value);
// The compact text of the object and one line feed.
std::string line(const Json& object);

// ---- reading

// The line's value is not what the message needs.
struct Rejected : std::exception {
    const char* what() const noexcept override { return "rejected"; }
};

// The JSON value of a line from outside. None for text that is not JSON, not
// UTF-8 (anywhere in the line) or holds a lone surrogate escape. A number no
// reader may take (an integer outside the signed 64-bit range, or one too
// large to be finite) stays in the value as NaN, which every reader below
// refuses: it rejects a message only when the message reads that key, so a
// key a reader does not know never costs a line.
std::optional<Json> parse(std::string_view line);

// The value of a key that must be there (not null).
const Json& required(const Json& object, std::string_view key);
// The value of an optional key; null when it is missing or null.
const Json* optional(const Json& object, std::string_view key);

std::string text(const Json& value);  // in NFC
std::int64_t integer(const Json& value);
bool boolean(const Json& value);
double floating(const Json& value);
Date date(const Json& value);
const Json& object(const Json& value);
const Json& array(const Json& value);
std::vector<std::string> texts(const Json& value);
OptionalTexts optionalTexts(const Json& value);

template <class T, class Each>
std::vector<T> list(const Json& value, Each each) {
    std::vector<T> out;
    out.reserve(array(value).size());
    for (const Json& element : value) out.push_back(each(element));
    return out;
}

// An optional key read with one of the readers above.
template <class Read>
auto optionalField(const Json& object, std::string_view key, Read read)
    -> std::optional<decltype(read(std::declval<const Json&>()))> {
    const Json* value = optional(object, key);
    if (value == nullptr) return std::nullopt;
    return read(*value);
}

// Reads one message from a parsed line's value; none when it is not an
// object or anything in it is wrong. No exception leaves it.
template <class Message, class Read>
std::optional<Message> decodeValue(const Json& value, Read read) {
    try {
        if (!value.is_object()) return std::nullopt;
        return read(value);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Parses a line and reads one message from its object.
template <class Message, class Read>
std::optional<Message> decodeLine(std::string_view line, Read read) {
    const std::optional<Json> value = parse(line);
    if (!value) return std::nullopt;
    return decodeValue<Message>(*value, read);
}

}  // namespace JsonLine
