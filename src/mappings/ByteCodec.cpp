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
    : message_(std::move(message)), offset_(offset), description_(message_ + " at byte " + std::to_string(offset)) {}

ByteReader::ByteReader(std::span<const std::uint8_t> data) : bytes_(data.begin(), data.end()) {}

FormatError ByteReader::fail(std::string message) const { return FormatError(std::move(message), position_); }

std::vector<std::uint8_t> ByteReader::raw(std::size_t count) {
    if (bytes_.size() - position_ < count) throw fail("unexpected end of file");
    const auto begin = bytes_.begin() + static_cast<std::ptrdiff_t>(position_);
    position_ += count;
    return {begin, begin + static_cast<std::ptrdiff_t>(count)};
}

std::uint8_t ByteReader::byte() {
    if (isAtEnd()) throw fail("unexpected end of file");
    return bytes_[position_++];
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
    // Control and device names are nearly always ASCII, which needs no repair.
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    return ascii ? std::string(text) : Text::repairedUtf8(text);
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
    const std::array<std::uint8_t, 4> tag{rawValue(type), valueTag[0], valueTag[1], valueTag[2]};
    raw(tag);
}

void ByteWriter::littleEndian(std::int64_t value) {
    std::array<std::uint8_t, 8> le;
    auto bits = static_cast<std::uint64_t>(value);
    for (auto& b : le) {
        b = static_cast<std::uint8_t>(bits & 0xFF);
        bits >>= 8;
    }
    raw(le);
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
        header.push_back(reader.byte());
    }
    return header;
}
