#include "mappings/ByteCodec.h"

#include "platform/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Eight bytes at a time: names are read by the thousand on every plan.
bool isAscii(std::string_view text) {
    std::uint64_t high = 0;
    std::size_t i = 0;
    for (std::uint64_t word; i + 8 <= text.size(); i += 8) {
        std::memcpy(&word, text.data() + i, 8);
        high |= word;
    }
    for (; i < text.size(); ++i) high |= static_cast<unsigned char>(text[i]);
    return (high & 0x8080808080808080ull) == 0;
}

}  // namespace

FormatError::FormatError(std::string message, std::size_t offset)
    : message_(std::move(message)), offset_(offset), description_(message_ + " at byte " + std::to_string(offset)) {}

FormatError ByteReader::fail(std::string message) const { return FormatError(std::move(message), position_); }

std::vector<std::uint8_t> ByteReader::raw(std::size_t count) {
    if (bytes_.size() - position_ < count) throw fail("unexpected end of file");
    const auto begin = bytes_.begin() + static_cast<std::ptrdiff_t>(position_);
    position_ += count;
    return {begin, begin + static_cast<std::ptrdiff_t>(count)};
}

void ByteReader::expect(std::span<const std::uint8_t> expected, std::string_view what) {
    if (bytes_.size() - position_ < expected.size()) throw fail("unexpected end of file");
    const bool same =
        std::equal(expected.begin(), expected.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(position_));
    position_ += expected.size();
    if (!same) throw fail("expected " + std::string(what));
}

void ByteReader::failAtEnd() const { throw fail("unexpected end of file"); }

void ByteReader::failTag(ValueType type) const {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(rawValue(type)));
    throw fail(std::string("expected value of type ") + hex);
}

std::string_view ByteReader::rawString() {
    tag(ValueType::string);
    const auto* begin = bytes_.data() + position_;
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(begin, 0, bytes_.size() - position_));
    if (end == nullptr) throw fail("unterminated string");
    const std::string_view text(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
    position_ += text.size() + 1;
    return text;
}

// Control and device names are nearly always ASCII, which needs no repair.
std::string ByteReader::string() {
    const std::string_view text = rawString();
    return isAscii(text) ? std::string(text) : Platform::Text::repairedUtf8(text);
}

std::string_view ByteReader::string(std::string& repaired) {
    const std::string_view text = rawString();
    if (isAscii(text)) return text;
    repaired = Platform::Text::repairedUtf8(text);
    return repaired;
}

void ByteWriter::grow(std::size_t count) { bytes_.resize(std::max(2 * bytes_.size(), size_ + count)); }

std::vector<std::uint8_t> readHeader(ByteReader& reader) {
    constexpr std::size_t maximum = 8;
    std::vector<std::uint8_t> header;
    while (!reader.peek(ValueType::count)) {
        if (header.size() == maximum) throw reader.fail("no count after the header");
        if (reader.isAtEnd()) throw reader.fail("unexpected end of file");
        header.push_back(reader.byte());
    }
    return header;
}
