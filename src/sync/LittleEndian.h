#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Of the 64 bytes at p, bit k of each mask set when byte k is 0, at most 1,
// at most 4, or below 0x20. SSE2 compares sixteen bytes at once (elsewhere
// the loop is left to the compiler); a block of zero bytes, most of a venue
// file, is told by one test.
struct ByteBits {
    uint64_t zero = 0;
    uint64_t upTo1 = 0;
    uint64_t upTo4 = 0;
    uint64_t low = 0;
};

inline ByteBits byteBits64(const uint8_t* p) {
    ByteBits bits;
#if defined(__SSE2__)
    __m128i chunks[4];
    __m128i any = _mm_setzero_si128();
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        chunks[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        any = _mm_or_si128(any, chunks[k]);
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF) return {~0ull, ~0ull, ~0ull, ~0ull};
    const auto mask = [](__m128i m) { return uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(m))}; };
    const auto upTo = [&](__m128i chunk, char limit) {
        return mask(_mm_cmpeq_epi8(_mm_min_epu8(chunk, _mm_set1_epi8(limit)), chunk));
    };
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        bits.zero |= upTo(chunks[k], 0) << (16 * k);
        bits.upTo1 |= upTo(chunks[k], 1) << (16 * k);
        bits.upTo4 |= upTo(chunks[k], 4) << (16 * k);
        bits.low |= upTo(chunks[k], 0x1F) << (16 * k);
    }
#else
    for (int k = 0; k < 64; ++k) {
        bits.zero |= uint64_t{p[k] == 0} << k;
        bits.upTo1 |= uint64_t{p[k] <= 1} << k;
        bits.upTo4 |= uint64_t{p[k] <= 4} << k;
        bits.low |= uint64_t{p[k] < 0x20} << k;
    }
#endif
    return bits;
}

// The masks of `count` 64-byte windows, the k-th at p + k * step, into out:
// with one compare per mask where the processor has AVX-512BW (chosen once,
// at the first call), else byteBits64 window by window. Same masks either way.
void byteBitsOfWindows(const uint8_t* p, size_t count, size_t step, ByteBits* out);

// Calls visit(offset, count) in increasing order for every offset whose u32
// count may start one of the venue file's names: a string of 1 to 301 units
// whose first two units are no control units (or which is empty: count 1, a 0
// unit), a look name (1024 units at most, after a u32 1), or a position name
// or the first look name after the look bank names (256 units at most, after a
// u32 1). Other offsets may be visited too; the caller checks each exactly.
// The offsets are found 52 at a time from masks of the bytes, without a
// branch per byte.
template <class Visit>
void forEachNameCount(std::span<const uint8_t> bytes, Visit visit) {
    const auto size = static_cast<int64_t>(bytes.size());
    if (size < 4) return;
    // The tests of a count at a look at bytes a - 4 to a + 7, so the counts at
    // x to x + 51 are tested together from the masks of the 64 bytes from
    // x - 4, each byte's test a single shift away. A window that reaches
    // outside the bytes is read from a copy filled with 0xFF there, a byte no
    // test accepts, so nothing reaches outside; the windows inside get their
    // masks a few KiB at a time.
    constexpr int64_t step = 52;
    constexpr uint64_t counts52 = (uint64_t{1} << step) - 1;
    // Whether a window has a byte other than zero from x to x + 52: zero bytes hold no count.
    const auto busy = [](const ByteBits& m) { return ((~m.zero >> 4) & (counts52 << 1 | 1)) != 0; };
    // The counts at x to x + 51 from the masks of the 64 bytes from x - 4.
    const auto testWindow = [&](int64_t x, const ByteBits& m) {
        // Bit i: the test of byte x + i + n, for the count at x + i.
        const auto zero = [&](int n) { return m.zero >> (4 + n); };
        const auto upTo1 = [&](int n) { return m.upTo1 >> (4 + n); };
        const auto upTo4 = [&](int n) { return m.upTo4 >> (4 + n); };
        const auto low = [&](int n) { return m.low >> (4 + n); };

        // A count of 1 to 1279: bytes a + 2 and a + 3 zero, a + 1 at most 4, a and a + 1 not both zero.
        const uint64_t count = zero(2) & zero(3) & upTo4(1) & ~(zero(0) & zero(1));
        const uint64_t countOne = upTo1(0) & ~zero(0) & zero(1);
        // A name of two units or more: its first unit is no control unit, and
        // its second one neither, or the terminator of a name of one character.
        const uint64_t countTwoToFour = upTo4(0) & ~upTo1(0) & zero(1);
        const uint64_t name = (~zero(5) | ~low(4)) & (~zero(7) | ~low(6) | (countTwoToFour & zero(6) & zero(7)));
        const uint64_t string = upTo1(1) & ((~countOne & name) | (countOne & zero(4) & zero(5)));
        const uint64_t afterOne = upTo1(-4) & ~zero(-4) & zero(-3) & zero(-2) & zero(-1);
        const uint64_t lookOrPosition = afterOne & (name | upTo1(1));
        for (uint64_t counts = count & (string | lookOrPosition) & counts52; counts != 0; counts &= counts - 1) {
            const int64_t a = x + std::countr_zero(counts);
            visit(a, u32(bytes.data() + a));
        }
    };
    // A window that reaches outside the bytes.
    const auto testEdgeWindow = [&](int64_t x) {
        uint8_t edge[64];
        std::memset(edge, 0xFF, sizeof edge);
        const int64_t from = std::max<int64_t>(x - 4, 0);
        const int64_t to = std::min<int64_t>(x + 60, size);
        if (to > from) std::memcpy(edge + (from - x + 4), bytes.data() + from, static_cast<size_t>(to - from));
        const ByteBits m = byteBits64(edge);
        if (busy(m)) testWindow(x, m);
    };
    // Windows 1 to lastInside lie inside.
    const int64_t windows = (size - 4) / step + 1;  // up to the count at size - 4
    const int64_t lastInside = std::min((size - 60) / step, windows - 1);
    testEdgeWindow(0);
    constexpr int64_t chunkWindows = 64;
    ByteBits chunk[chunkWindows];
    for (int64_t first = 1; first <= lastInside; first += chunkWindows) {
        const int64_t n = std::min(chunkWindows, lastInside + 1 - first);
        byteBitsOfWindows(bytes.data() + first * step - 4, static_cast<size_t>(n), step, chunk);
        for (int64_t k = 0; k < n; ++k)
            if (busy(chunk[k])) testWindow((first + k) * step, chunk[k]);
    }
    for (int64_t w = std::max<int64_t>(lastInside + 1, 1); w < windows; ++w) testEdgeWindow(w * step);
}

// UTF-16LE code units as UTF-8; an unpaired surrogate becomes U+FFFD and
// U+0000 stays in the text.
std::string utf16(const uint8_t* units, size_t count);

// Below U+0020, or U+007F to U+009F.
inline bool isControlUnit(uint16_t unit) { return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F); }

// The offset of the first control unit among the UTF-16LE units from offset
// x on (at x's byte parity), or the length when none follows. With SSE2
// eight units are tested at once: a unit is a control unit when subtracting
// 0x1F, or 0x7F and then 0x20, with saturation leaves zero.
inline int64_t firstControlUnit(std::span<const uint8_t> bytes, int64_t x) {
    const auto size = static_cast<int64_t>(bytes.size());
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; x + 16 <= size; x += 16) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + x));
        const __m128i below20 = _mm_subs_epu16(units, _mm_set1_epi16(0x1F));
        const __m128i from7FTo9F = _mm_subs_epu16(_mm_sub_epi16(units, _mm_set1_epi16(0x7F)), _mm_set1_epi16(0x20));
        const auto marked = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(below20, zero), _mm_cmpeq_epi16(from7FTo9F, zero))));
        if (marked != 0) return x + std::countr_zero(marked);
    }
#endif
    for (; x + 2 <= size; x += 2)
        if (isControlUnit(u16(bytes.data() + x))) return x;
    return size;
}

// Tells whether a u32 count n at offset a is followed, inside the bytes, by n
// UTF-16LE units of which the last is 0 and none of the others a control
// unit: the names SoundSwitch's venue file holds. The offsets asked at each
// byte parity must not go back.
class CleanStrings {
public:
    explicit CleanStrings(std::span<const uint8_t> bytes) : bytes(bytes) {}

    bool at(int64_t a, uint32_t count) {
        const int64_t last = a + 4 + 2 * (int64_t{count} - 1);
        return count >= 1 && last + 2 <= static_cast<int64_t>(bytes.size()) && u16(bytes.data() + last) == 0 &&
               nextControl(a + 4) == last;
    }

private:
    // The first control unit at or after start, found anew only past the last
    // one found at start's parity: each unit is looked at once, so checking
    // many overlapping candidate strings stays linear in the file.
    int64_t nextControl(int64_t start) {
        int64_t& found = cached[start & 1];
        if (found < start) found = firstControlUnit(bytes, start);
        return found;
    }

    std::span<const uint8_t> bytes;
    int64_t cached[2] = {-1, -1};
};

}  // namespace LittleEndian
