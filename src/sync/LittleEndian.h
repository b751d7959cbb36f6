#pragma once

#include <algorithm>
#include <bit>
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

// A place where one of the venue file's names may start: a string of 1 to
// 301 units whose first two units are no control units (or which is empty:
// count 1, a 0 unit), a look name (1024 units at most, after a u32 1), or a
// position name or the first look name after the look bank names (256 units
// at most, after a u32 1). Other places may be given too; the caller checks
// each exactly.
struct NameCount {
    int64_t offset;  // of the u32 count
    uint32_t count;  // 1 to 1279
    // The count's units follow inside the bytes, the last one 0 and none of
    // the others a control unit (below U+0020, or U+007F to U+009F).
    bool clean;
};

// The places are found 52 counts at a time, the counts at x to x + 51 from
// masks of the 64 bytes from x - 4 (a count's tests look at bytes a - 4 to
// a + 7), so each byte's test is a single shift away: without a branch per
// byte, a window of zero bytes (most of a venue file) told by one test.
inline constexpr int64_t nameCountStep = 52;
inline constexpr int64_t nameCountWindows = 16;  // windows per call

// The places of windows first to end - 1 (the counts at first * 52 on, up to
// the one at the end of the bytes), in increasing order, into out, which
// holds nameCountWindows * nameCountStep; returns how many. controls[b] holds
// the first control unit found so far at byte parity b (-1 at first): the
// units of the overlapping candidates are then looked at once each, so the
// tests stay linear in the file. Runs with the widest vectors the processor
// has, chosen at the first call.
size_t nameCountsOfWindows(std::span<const uint8_t> bytes, int64_t first, int64_t end, int64_t controls[2],
                           NameCount* out);

// Calls visit(place) for every NameCount of the bytes, in increasing order.
template <class Visit>
void forEachNameCount(std::span<const uint8_t> bytes, Visit visit) {
    const auto size = static_cast<int64_t>(bytes.size());
    if (size < 4) return;
    const int64_t windows = (size - 4) / nameCountStep + 1;  // up to the count at size - 4
    int64_t controls[2] = {-1, -1};
    NameCount found[nameCountWindows * nameCountStep];
    for (int64_t first = 0; first < windows; first += nameCountWindows) {
        const size_t n =
            nameCountsOfWindows(bytes, first, std::min(windows, first + nameCountWindows), controls, found);
        for (size_t k = 0; k < n; ++k) visit(found[k]);
    }
}

// Of the 64 bytes of a window, bit k of each mask set when byte k is 0, at
// most 1, at most 4, or below 0x20. (Left unset by default: the search
// makes them a few windows at a time.)
struct ByteBits {
    uint64_t zero;
    uint64_t upTo1;
    uint64_t upTo4;
    uint64_t low;
};

// The masks of `count` 64-byte windows, the k-th at p + k * step, into out,
// as the search of NameCounts makes them (for inspection).
void byteBitsOfWindows(const uint8_t* p, size_t count, size_t step, ByteBits* out);

// The name of the instruction set that the vector code runs with here ("AVX2", "NEON", …).
const char* vectorPath();

// UTF-16LE code units as UTF-8; an unpaired surrogate becomes U+FFFD and
// U+0000 stays in the text.
std::string utf16(const uint8_t* units, size_t count);

}  // namespace LittleEndian
