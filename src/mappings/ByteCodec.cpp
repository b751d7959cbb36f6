#include "mappings/ByteCodec.h"

#include "platform/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The constant bytes after every type byte. Nothing here uses their meaning,
// but they are written on every value and required on every value read.
constexpr std::array<std::uint8_t, 3> valueTag{0x03, 0x38, 0x01};

}  // namespace

FormatError::FormatError(std::string message, std::size_t offset)
    : message_(std::move(message)), offset_(offset),
      description_(message_ + " at byte " + std::to_string(offset)) {}

ByteReader::ByteReader(std::span<const std::uint8_t> data) : bytes_(data.begin(), data.end()) {}

FormatError ByteReader::fail(std::string message) const { return FormatError(std::move(message), position_); }

std::vector<std::uint8_t> ByteReader::raw(std::size_t count) {
    if (bytes_.size() - position_ < count) throw fail("unexpected end of file");
    const auto begin = bytes_.begin() + static_cast<std::ptrdiff_t>(position_);
    position_ += count;
    return {begin, begin + static_cast<std::ptrdiff_t>(count)};
}

void ByteReader::expect(std::span<const std::uint8_t> expected, std::string_view what) {
    const auto found = raw(expected.size());
    if (!std::equal(found.begin(), found.end(), expected.begin(), expected.end())) {
        throw fail("expected " + std::string(what));
    }
}

bool ByteReader::peek(ValueType type) const noexcept {
    if (bytes_.size() - position_ < 4) return false;
    const std::uint8_t* at = bytes_.data() + position_;
    return at[0] == rawValue(type) && std::equal(valueTag.begin(), valueTag.end(), at + 1);
}

void ByteReader::tag(ValueType type) {
    if (!peek(type)) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(rawValue(type)));
        throw fail(std::string("expected value of type ") + hex);
    }
    position_ += 4;
}

std::string ByteReader::string() {
    tag(ValueType::string);
    const auto* begin = bytes_.data() + position_;
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(begin, 0, bytes_.size() - position_));
    if (end == nullptr) throw fail("unterminated string");
    const std::string_view text(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
    position_ += text.size() + 1;
    return Text::repairedUtf8(text);
}

std::int64_t ByteReader::littleEndian() {
    if (bytes_.size() - position_ < 8) throw fail("unexpected end of file");
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes_[position_ + static_cast<std::size_t>(i)];
    position_ += 8;
    return static_cast<std::int64_t>(value);
}

std::int64_t ByteReader::integer() {
    tag(ValueType::integer);
    return littleEndian();
}

std::int64_t ByteReader::count() {
    tag(ValueType::count);
    return littleEndian();
}

std::vector<std::uint8_t> ByteReader::address() {
    tag(ValueType::address);
    return raw(3);
}

void ByteWriter::raw(std::span<const std::uint8_t> data) { bytes_.insert(bytes_.end(), data.begin(), data.end()); }

void ByteWriter::tag(ValueType type) {
    bytes_.push_back(rawValue(type));
    raw(valueTag);
}

void ByteWriter::littleEndian(std::int64_t value) {
    auto bits = static_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i, bits >>= 8) bytes_.push_back(static_cast<std::uint8_t>(bits & 0xFF));
}

void ByteWriter::string(std::string_view text) {
    tag(ValueType::string);
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    bytes_.push_back(0x00);
}

void ByteWriter::integer(std::int64_t value) {
    tag(ValueType::integer);
    littleEndian(value);
}

void ByteWriter::count(std::int64_t value) {
    tag(ValueType::count);
    littleEndian(value);
}

void ByteWriter::address(std::span<const std::uint8_t> data) {
    tag(ValueType::address);
    raw(data);
}

std::vector<std::uint8_t> readHeader(ByteReader& reader) {
    constexpr std::size_t maximum = 8;
    std::vector<std::uint8_t> header;
    while (!reader.peek(ValueType::count)) {
        if (header.size() == maximum) throw reader.fail("no count after the header");
        if (reader.isAtEnd()) throw reader.fail("unexpected end of file");
        header.push_back(reader.raw(1)[0]);
    }
    return header;
}
