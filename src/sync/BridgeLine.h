#pragma once

#include <nlohmann/json_fwd.hpp>

#include <concepts>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// Every message between the bridge and a Pad is one line: the compact JSON text
// of one object followed by exactly one line feed (0x0A), which is the only
// 0x0A byte of the line. Keys are written in a fixed order, an absent optional
// field is left out (never null), dates are seconds since 2001-01-01 00:00:00
// UTC, and numbers must be finite.
template <class Message>
concept BridgeLine = requires(const Message& message) {
    { message.encodedLine() } -> std::same_as<std::string>;
};

// A message that cannot be written as a line (a number that is not finite,
// text that is not UTF-8). Nothing was produced.
class EncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a receiver reads first from every incoming line.
struct LineHeader {
    std::optional<std::string> type;      // "hello", "status", absent for the library
    std::optional<std::int64_t> version;  // the message's format version, if it has one

    // None for a line that is not a JSON object, or whose "type" is present
    // but not text, or whose "version" is present but not an integer.
    static std::optional<LineHeader> decode(std::string_view line);
    // The same from a line already parsed (JsonLine::parse), so that a line
    // is parsed once for its header and its message.
    static std::optional<LineHeader> fromJson(const nlohmann::ordered_json& value);
};
