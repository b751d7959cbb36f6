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
    FormatError fail(std::string message) const { return FormatError(std::move(message), position_); }
    // Throws the error at `offset`: a call that does not see the reader (see
    // failAtEnd below), for the checks on the paths read most.
    [[noreturn]] static void failAt(std::size_t offset, const char* message);

    std::vector<std::uint8_t> raw(std::size_t count);
    // raw(N) into a fixed-size array, for the fields whose size the layout fixes.
    template <std::size_t N>
    std::array<std::uint8_t, N> raw() {
        if (bytes_.size() - position_ < N) [[unlikely]]
            failAtEnd(position_);
        std::array<std::uint8_t, N> data;
        std::memcpy(data.data(), bytes_.data() + position_, N);
        position_ += N;
        return data;
    }
    // raw(1) as a single byte.
    std::uint8_t byte() {
        if (isAtEnd()) [[unlikely]]
            failAtEnd(position_);
        return bytes_[position_++];
    }
    // Reads as many bytes as `expected` holds; "expected <what>" when they differ.
    void expect(std::span<const std::uint8_t> expected, std::string_view what) {
        if (bytes_.size() - position_ < expected.size()) [[unlikely]]
            failAtEnd(position_);
        const bool same = std::memcmp(expected.data(), bytes_.data() + position_, expected.size()) == 0;
        position_ += expected.size();
        if (!same) [[unlikely]]
            failExpected(position_, what);
    }
    // Whether a tag of this type starts at the current position.
    bool peek(ValueType type) const noexcept {
        if (bytes_.size() - position_ < 4) return false;
        // The four tag bytes compared as one word.
        const std::uint8_t tag[4] = {static_cast<std::uint8_t>(type), valueTag[0], valueTag[1], valueTag[2]};
        std::uint32_t expected, found;
        std::memcpy(&expected, tag, 4);
        std::memcpy(&found, bytes_.data() + position_, 4);
        return found == expected;
    }

    // Text as UTF-8; each invalid sequence becomes U+FFFD.
    std::string string() {
        const std::string_view text = rawString();
        return isAscii(text) ? std::string(text) : repairedText(text);
    }
    // The same text without a copy where none is needed: a view of the file's
    // own bytes when they are valid ASCII, else of the repaired text, which is
    // kept in `repaired`. The view lasts as long as both.
    std::string_view string(std::string& repaired) {
        const std::string_view text = rawString();
        if (isAscii(text)) return text;
        repaired = repairedText(text);
        return repaired;
    }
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
            failTag(position_, type);
        position_ += 4;
    }
    std::int64_t littleEndian() {
        if (bytes_.size() - position_ < 8) [[unlikely]]
            failAtEnd(position_);
        std::uint64_t value = 0;
        for (int i = 7; i >= 0; --i) value = (value << 8) | bytes_[position_ + static_cast<std::size_t>(i)];
        position_ += 8;
        return static_cast<std::int64_t>(value);
    }
    // A string value's bytes as stored, without its terminator.
    std::string_view rawString() {
        tag(ValueType::string);
        const std::uint8_t* begin = bytes_.data() + position_;
        const auto* end = static_cast<const std::uint8_t*>(std::memchr(begin, 0, bytes_.size() - position_));
        if (end == nullptr) [[unlikely]]
            failUnterminated(position_);
        const std::string_view text(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
        position_ += text.size() + 1;
        return text;
    }
    // Names are nearly always ASCII, which needs no repair: checked eight bytes
    // at a time, as names are read by the thousand.
    static bool isAscii(std::string_view text) noexcept {
        const char* at = text.data();
        const std::size_t size = text.size();
        std::uint64_t high = 0, word;
        if (size >= 8) {
            // Whole words, the last one overlapping the one before.
            for (std::size_t i = 0; i + 8 < size; i += 8) {
                std::memcpy(&word, at + i, 8);
                high |= word;
            }
            std::memcpy(&word, at + size - 8, 8);
            high |= word;
        } else {
            for (std::size_t i = 0; i < size; ++i) high |= static_cast<unsigned char>(at[i]);
        }
        return (high & 0x8080808080808080ull) == 0;
    }
    static std::string repairedText(std::string_view text);
    // The failures are calls that see the offset alone, not the reader, so
    // that its position can stay in a register while a file is read.
    [[noreturn]] static void failAtEnd(std::size_t offset);
    [[noreturn]] static void failUnterminated(std::size_t offset);
    [[noreturn]] static void failTag(std::size_t offset, ValueType type);
    [[noreturn]] static void failExpected(std::size_t offset, std::string_view what);

    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
};

// Appends tagged and raw values to a buffer whose size the caller fixes up
// front: the files' layouts give their exact size, so no write reallocates and
// each value costs one bounds check and its copy. Writing more than that size
// is a fault in the caller and throws std::length_error. Every value written
// reads back, with the reader operation of the same type, as the same value.
class ByteWriter {
public:
    explicit ByteWriter(std::size_t capacity) : bytes_(capacity), at_(bytes_.data()), end_(at_ + capacity) {}
    // The write position points into the buffer.
    ByteWriter(const ByteWriter&) = delete;
    ByteWriter& operator=(const ByteWriter&) = delete;

    std::size_t size() const noexcept { return static_cast<std::size_t>(at_ - bytes_.data()); }
    std::span<const std::uint8_t> bytes() const& noexcept { return {bytes_.data(), size()}; }
    std::vector<std::uint8_t> bytes() && {
        bytes_.resize(size());
        return std::move(bytes_);
    }

    void raw(std::span<const std::uint8_t> data) { copy(room(data.size()), data.data(), data.size()); }
    void byte(std::uint8_t value) { *room(1) = value; }
    void string(std::string_view text) {  // written unchanged, a 0x00 inside included
        std::uint8_t* at = tag(room(4 + text.size() + 1), ValueType::string);
        copy(at, text.data(), text.size());
        at[text.size()] = 0x00;
    }
    void integer(std::int64_t value) { littleEndian(tag(room(12), ValueType::integer), value); }
    void count(std::int64_t value) { littleEndian(tag(room(12), ValueType::count), value); }
    void address(std::span<const std::uint8_t> data) {  // whatever its length
        copy(tag(room(4 + data.size()), ValueType::address), data.data(), data.size());
    }

private:
    // The next `count` bytes, claimed. The positions are plain members and the
    // failure a call that does not see them, so that they stay in registers
    // while a file is written.
    std::uint8_t* room(std::size_t count) {
        if (static_cast<std::size_t>(end_ - at_) < count) [[unlikely]]
            overflow();
        std::uint8_t* claimed = at_;
        at_ += count;
        return claimed;
    }
    static std::uint8_t* tag(std::uint8_t* at, ValueType type) noexcept {
        at[0] = static_cast<std::uint8_t>(type);
        std::memcpy(at + 1, valueTag.data(), valueTag.size());
        return at + 4;
    }
    static void littleEndian(std::uint8_t* at, std::int64_t value) noexcept {
        auto bits = static_cast<std::uint64_t>(value);
        for (int i = 0; i < 8; ++i, bits >>= 8) at[i] = static_cast<std::uint8_t>(bits & 0xFF);
    }
    // Names are 16 to 64 bytes long, nearly all: copied as two overlapping
    // pieces of a fixed size, which need no call.
    static void copy(std::uint8_t* at, const void* data, std::size_t count) noexcept {
        const auto* from = static_cast<const std::uint8_t*>(data);
        if (count >= 16 && count <= 32) {
            std::memcpy(at, from, 16);
            std::memcpy(at + count - 16, from + count - 16, 16);
        } else if (count > 32 && count <= 64) {
            std::memcpy(at, from, 32);
            std::memcpy(at + count - 32, from + count - 32, 32);
        } else if (count != 0) {
            std::memcpy(at, from, count);
        }
    }
    [[noreturn]] static void overflow();

    std::vector<std::uint8_t> bytes_;
    std::uint8_t* at_;
    std::uint8_t* end_;
};

// The 0 to 8 raw bytes between a file's signature and its first count: read
// up to the first count tag within the next nine positions, leaving the tag.
inline std::vector<std::uint8_t> readHeader(ByteReader& reader) {
    constexpr std::size_t maximum = 8;
    std::vector<std::uint8_t> header;
    while (!reader.peek(ValueType::count)) {
        if (header.size() == maximum) throw reader.fail("no count after the header");
        if (reader.isAtEnd()) throw reader.fail("unexpected end of file");
        header.push_back(reader.byte());
    }
    return header;
}

// The four bytes that open and close every mappings and settings file.
inline constexpr std::array<std::uint8_t, 4> fileSignature{0xEF, 0xBE, 0xAD, 0xDE};
