#pragma once

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace System {

// The whole text as a number in the given base: digits only (a '-' first for
// signed types), nothing before or after them; none when the text is not
// such a number or the number does not fit the type.
template <typename Number>
std::optional<Number> parseNumber(std::string_view text, int base = 10) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value, base);
    if (error != std::errc() || last != end) return std::nullopt;
    return value;
}

// The usual reading of a signed decimal: parseNumber, with one '+' allowed
// where a '-' may stand.
template <typename Number>
std::optional<Number> parseSignedNumber(std::string_view text) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return std::nullopt;
    }
    return parseNumber<Number>(text);
}

}  // namespace System
