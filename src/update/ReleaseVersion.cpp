/*
 * Turns dotted version text into numbers, prints them back and orders two versions part by part;
 * equality goes through the ordering, so the two can't disagree.
 */
#include "update/ReleaseVersion.h"

#include <algorithm>

namespace {
constexpr std::size_t maximumParts = 4;
constexpr std::size_t maximumDigits = 9;
}  // namespace

std::optional<ReleaseVersion> ReleaseVersion::parse(std::string_view text) {
    std::vector<std::uint32_t> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string_view piece =
            text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // An empty piece covers empty text, "1..2" and the end of "1.2.", where the last pass
        // starts at the end of the text; a fifth piece fails before its digits are read.
        if (piece.empty() || piece.size() > maximumDigits || parts.size() == maximumParts) return std::nullopt;
        std::uint32_t value = 0;
        for (const char c : piece) {
            if (c < '0' || c > '9') return std::nullopt;
            // Nine digits reach at most 999,999,999, which fits 32 bits, so this can't overflow.
            value = value * 10 + static_cast<std::uint32_t>(c - '0');
        }
        parts.push_back(value);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return ReleaseVersion(std::move(parts));
}

std::string ReleaseVersion::description() const {
    std::string text;
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        if (i > 0) text += '.';
        text += std::to_string(parts_[i]);
    }
    return text;
}

std::strong_ordering operator<=>(const ReleaseVersion& a, const ReleaseVersion& b) {
    const std::size_t length = std::max(a.parts_.size(), b.parts_.size());
    for (std::size_t i = 0; i < length; ++i) {
        // A missing part counts as 0: 1.2 against 1.2.1 ties twice, then 0 < 1 makes 1.2 the
        // older.
        const std::uint32_t x = i < a.parts_.size() ? a.parts_[i] : 0;
        const std::uint32_t y = i < b.parts_.size() ? b.parts_[i] : 0;
        if (x != y) return x <=> y;
    }
    return std::strong_ordering::equal;
}

bool operator==(const ReleaseVersion& a, const ReleaseVersion& b) { return (a <=> b) == std::strong_ordering::equal; }
