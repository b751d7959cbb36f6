#pragma once

#include "mappings/RawValue.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

// The constant bytes after every type byte. Nothing here uses their meaning,
// but they are written on every value and required on every value read.
inline constexpr std::array<std::uint8_t, 3> valueTag{0x03, 0x38, 0x01};

// The payload of an address value: three raw bytes.
using AddressBytes = std::array<std::uint8_t, 3>;

// Reads tagged and raw values from one file's bytes, front to back. Every
// malformation throws a FormatError; callers abandon the file on the first one.
// The reader views the caller's bytes rather than copying them (a mappings
// file can be large and is read every few seconds), so they must outlive it.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::uint8_t> data) noexcept : bytes_(data) {}
    // A temporary buffer would be gone before the first read.
    explicit ByteReader(std::vector<std::uint8_t>&&) = delete;

    std::span<const std::uint8_t> bytes() const noexcept { return bytes_; }
    std::size_t position() const noexcept { return position_; }
    bool isAtEnd() const noexcept { return position_ == bytes_.size(); }

    // An error at the current position (returned, not thrown).
    FormatError fail(std::string message) const;

    std::vector<std::uint8_t> raw(std::size_t count);
    // raw(N) into a fixed-size array, for the fields whose size the layout fixes.
    template <std::size_t N>
    std::array<std::uint8_t, N> raw() {
        if (bytes_.size() - position_ < N) [[unlikely]]
            failAtEnd();
        std::array<std::uint8_t, N> data;
        std::memcpy(data.data(), bytes_.data() + position_, N);
        position_ += N;
        return data;
    }
    // raw(1) as a single byte.
    std::uint8_t byte() {
        if (isAtEnd()) [[unlikely]]
            failAtEnd();
        return bytes_[position_++];
    }
    // Reads as many bytes as `expected` holds; "expected <what>" when they differ.
    void expect(std::span<const std::uint8_t> expected, std::string_view what);
    // Whether a tag of this type starts at the current position.
    bool peek(ValueType type) const noexcept {
        if (bytes_.size() - position_ < 4) return false;
        const std::uint8_t* at = bytes_.data() + position_;
        return at[0] == static_cast<std::uint8_t>(type) && at[1] == valueTag[0] && at[2] == valueTag[1] &&
               at[3] == valueTag[2];
    }

    // Text as UTF-8; each invalid sequence becomes U+FFFD.
    std::string string();
    // The same text without a copy where none is needed: a view of the file's
    // own bytes when they are valid ASCII, else of the repaired text, which is
    // kept in `repaired`. The view lasts as long as both.
    std::string_view string(std::string& repaired);
    std::int64_t integer() {
        tag(ValueType::integer);
        return littleEndian();
    }
    std::int64_t count() {
        tag(ValueType::count);
        return littleEndian();
    }
    AddressBytes address() {
        tag(ValueType::address);
        return raw<3>();
    }

private:
    // The value readers run once per field of every record, so the checks
    // stay inline and only the failures are calls.
    void tag(ValueType type) {
        if (!peek(type)) [[unlikely]]
            failTag(type);
        position_ += 4;
    }
    std::int64_t littleEndian() {
        if (bytes_.size() - position_ < 8) [[unlikely]]
            failAtEnd();
        std::uint64_t value = 0;
        for (int i = 7; i >= 0; --i) value = (value << 8) | bytes_[position_ + static_cast<std::size_t>(i)];
        position_ += 8;
        return static_cast<std::int64_t>(value);
    }
    // A string value's bytes as stored, without its terminator.
    std::string_view rawString();
    [[noreturn]] void failAtEnd() const;
    [[noreturn]] void failTag(ValueType type) const;

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// Appends tagged and raw values; cannot fail. Every value written reads back,
// with the reader operation of the same type, as the same value.
class ByteWriter {
public:
    ByteWriter() = default;
    // Room for `capacity` bytes up front, for a caller that knows the size:
    // then no append reallocates.
    explicit ByteWriter(std::size_t capacity) : bytes_(capacity) {}

    std::span<const std::uint8_t> bytes() const& noexcept { return {bytes_.data(), size_}; }
    std::vector<std::uint8_t> bytes() && {
        bytes_.resize(size_);
        return std::move(bytes_);
    }

    void raw(std::span<const std::uint8_t> data) { append(data.data(), data.size()); }
    void byte(std::uint8_t value) { append(&value, 1); }
    void string(std::string_view text) {  // written unchanged, a 0x00 inside included
        tag(ValueType::string);
        append(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
        byte(0x00);
    }
    void integer(std::int64_t value) {
        tag(ValueType::integer);
        littleEndian(value);
    }
    void count(std::int64_t value) {
        tag(ValueType::count);
        littleEndian(value);
    }
    void address(std::span<const std::uint8_t> data) {  // whatever its length
        tag(ValueType::address);
        raw(data);
    }

private:
    void tag(ValueType type) {
        const std::uint8_t tag[4] = {static_cast<std::uint8_t>(type), valueTag[0], valueTag[1], valueTag[2]};
        append(tag, sizeof tag);
    }
    void littleEndian(std::int64_t value) {
        std::uint8_t le[8];
        auto bits = static_cast<std::uint64_t>(value);
        for (auto& b : le) {
            b = static_cast<std::uint8_t>(bits & 0xFF);
            bits >>= 8;
        }
        append(le, sizeof le);
    }
    void grow(std::size_t count);

    // Values are a few bytes each: one bounds check and a copy, the buffer's
    // slack kept as spare room until bytes() hands it over.
    void append(const std::uint8_t* data, std::size_t count) {
        if (bytes_.size() - size_ < count) grow(count);
        if (count != 0) std::memcpy(bytes_.data() + size_, data, count);
        size_ += count;
    }

    std::vector<std::uint8_t> bytes_;
    std::size_t size_ = 0;
};

// The 0 to 8 raw bytes between a file's signature and its first count: read
// up to the first count tag within the next nine positions, leaving the tag.
std::vector<std::uint8_t> readHeader(ByteReader& reader);

// The four bytes that open and close every mappings and settings file.
inline constexpr std::array<std::uint8_t, 4> fileSignature{0xEF, 0xBE, 0xAD, 0xDE};
