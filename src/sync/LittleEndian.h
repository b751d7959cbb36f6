#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>

// Little-endian access to SoundSwitch's binary project files, shared by the
// project readers. Offsets are signed 64-bit, as the readers compute them.
namespace LittleEndian {

inline uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t u64(const uint8_t* p) {
    return static_cast<uint64_t>(u32(p)) | (static_cast<uint64_t>(u32(p + 4)) << 32);
}

inline double f64(const uint8_t* p) {
    uint64_t raw = u64(p);
    double value;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

// Whether [offset, offset + length) lies inside the bytes.
inline bool inside(std::span<const uint8_t> bytes, int64_t offset, int64_t length) {
    return offset >= 0 && length >= 0 && offset <= static_cast<int64_t>(bytes.size()) - length;
}

// The u32 at offset, or none when it would lie partly outside the bytes.
inline std::optional<uint32_t> u32At(std::span<const uint8_t> bytes, int64_t offset) {
    if (!inside(bytes, offset, 4)) return std::nullopt;
    return u32(bytes.data() + offset);
}

inline bool u32Is(std::span<const uint8_t> bytes, int64_t offset, uint32_t value) {
    auto v = u32At(bytes, offset);
    return v && *v == value;
}

// Whether the bytes at offset equal the pattern (false when they run past the end).
inline bool matches(std::span<const uint8_t> bytes, int64_t offset, std::span<const uint8_t> pattern) {
    return inside(bytes, offset, static_cast<int64_t>(pattern.size())) &&
           std::memcmp(bytes.data() + offset, pattern.data(), pattern.size()) == 0;
}

// The offset of the first occurrence of the pattern at or after `from`, or -1.
// Project files are mostly zero bytes, so candidates are found by the
// pattern's first non-zero byte and then compared whole.
inline int64_t find(std::span<const uint8_t> bytes, int64_t from, std::span<const uint8_t> pattern) {
    const auto size = static_cast<int64_t>(bytes.size());
    const auto length = static_cast<int64_t>(pattern.size());
    if (from < 0 || length == 0 || length > size) return -1;
    int64_t k = 0;
    while (k + 1 < length && pattern[static_cast<size_t>(k)] == 0) ++k;
    const uint8_t key = pattern[static_cast<size_t>(k)];
    for (int64_t start = from; start <= size - length;) {
        const auto* hit = static_cast<const uint8_t*>(
            std::memchr(bytes.data() + start + k, key, static_cast<size_t>(size - length - start + 1)));
        if (!hit) return -1;
        start = hit - bytes.data() - k;
        if (std::memcmp(bytes.data() + start, pattern.data(), pattern.size()) == 0) return start;
        ++start;
    }
    return -1;
}

// The offset of the first non-zero byte at or after `from`, or the length.
inline int64_t nonZero(std::span<const uint8_t> bytes, int64_t from) {
    const auto size = static_cast<int64_t>(bytes.size());
    int64_t z = from;
    for (uint64_t word; z + 8 <= size; z += 8) {
        std::memcpy(&word, bytes.data() + z, 8);
        if (word != 0) break;
    }
    while (z < size && bytes[static_cast<size_t>(z)] == 0) ++z;
    return z;
}

// UTF-16LE code units as UTF-8; an unpaired surrogate becomes U+FFFD and
// U+0000 stays in the text.
std::string utf16(const uint8_t* units, size_t count);

// Finds, for start offsets that only grow, the first UTF-16LE code unit at or
// after the start (at the start's byte parity) that the test marks. Each unit
// is looked at once, so checking many overlapping candidate strings for a
// marked unit stays linear in the file.
template <class Test>
class UnitScanner {
public:
    UnitScanner(std::span<const uint8_t> bytes, Test test) : bytes(bytes), test(test) {}

    // The offset of the first marked unit at or after start, or the file's
    // length when none follows. Start offsets of one parity must not go back.
    int64_t next(int64_t start) {
        int64_t& found = cached[start & 1];
        if (found >= start) return found;
        const auto size = static_cast<int64_t>(bytes.size());
        int64_t x = start;
        while (x + 2 <= size && !test(u16(bytes.data() + x))) x += 2;
        found = x + 2 <= size ? x : size;
        return found;
    }

private:
    std::span<const uint8_t> bytes;
    Test test;
    int64_t cached[2] = {-1, -1};
};

}  // namespace LittleEndian
