#pragma once

#include "mappings/RawValue.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// SoundSwitch's binary files are built from tagged values: a type byte, the
// constant bytes 03 38 01, then the payload (little-endian numbers). Between
// the values stand untagged raw bytes (signatures, reserved bytes, flags,
// colours).

// A malformed file: a short lower-case phrase and the byte offset where the
// fault was found. what() reads "<message> at byte <offset>".
class FormatError : public std::exception {
public:
    FormatError(std::string message, std::size_t offset);

    const std::string& message() const noexcept { return message_; }
    std::size_t offset() const noexcept { return offset_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    std::string message_;
    std::size_t offset_;
    std::string description_;
};

// The type byte of a tagged value. (`integer` is the file's "int" value.)
enum class ValueType : std::uint8_t { string = 0x05, integer = 0x06, address = 0x07, count = 0x08 };

template <>
struct RawValues<ValueType> {
    static constexpr std::array cases{ValueType::string, ValueType::integer, ValueType::address, ValueType::count};
    static constexpr std::array<std::uint8_t, 4> raws{0x05, 0x06, 0x07, 0x08};
};

// Reads tagged and raw values from one file's bytes, front to back. Every
// malformation throws a FormatError; callers abandon the file on the first one.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> data);

    const std::vector<std::uint8_t>& bytes() const noexcept { return bytes_; }
    std::size_t position() const noexcept { return position_; }
    bool isAtEnd() const noexcept { return position_ == bytes_.size(); }

    // An error at the current position (returned, not thrown).
    FormatError fail(std::string message) const;

    std::vector<std::uint8_t> raw(std::size_t count);
    // raw(1) as a single byte.
    std::uint8_t byte();
    // Reads as many bytes as `expected` holds; "expected <what>" when they differ.
    void expect(std::span<const std::uint8_t> expected, std::string_view what);
    // Whether a tag of this type starts at the current position.
    bool peek(ValueType type) const noexcept;

    // Text as UTF-8; each invalid sequence becomes U+FFFD.
    std::string string();
    std::int64_t integer();
    std::int64_t count();
    std::vector<std::uint8_t> address();

private:
    void tag(ValueType type);
    std::int64_t littleEndian();

    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// Appends tagged and raw values; cannot fail. Every value written reads back,
// with the reader operation of the same type, as the same value.
class ByteWriter {
public:
    ByteWriter() = default;
    // Room for `capacity` bytes up front, for a caller that knows the size.
    explicit ByteWriter(std::size_t capacity) { bytes_.reserve(capacity); }

    const std::vector<std::uint8_t>& bytes() const& noexcept { return bytes_; }
    std::vector<std::uint8_t> bytes() && noexcept { return std::move(bytes_); }

    void raw(std::span<const std::uint8_t> data);
    void string(std::string_view text);  // written unchanged, a 0x00 inside included
    void integer(std::int64_t value);
    void count(std::int64_t value);
    void address(std::span<const std::uint8_t> data);  // whatever its length

private:
    void tag(ValueType type);
    void littleEndian(std::int64_t value);

    std::vector<std::uint8_t> bytes_;
};

// The 0 to 8 raw bytes between a file's signature and its first count: read
// up to the first count tag within the next nine positions, leaving the tag.
std::vector<std::uint8_t> readHeader(ByteReader& reader);

// The four bytes that open and close every mappings and settings file.
inline constexpr std::array<std::uint8_t, 4> fileSignature{0xEF, 0xBE, 0xAD, 0xDE};
