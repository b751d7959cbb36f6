// The search of the venue file's name counts, compiled once per instruction
// set (AVX-512, AVX2, SSE4, SSSE3 on x86; NEON and SVE on Arm; eight bytes
// to a 64-bit word where there are no vector registers) and chosen at the
// first call by what the processor has.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "sync/LittleEndianVector.cpp"
#include <hwy/foreach_target.h>  // must come before highway.h

#include <hwy/highway.h>

#include "sync/LittleEndian.h"

HWY_BEFORE_NAMESPACE();
namespace LittleEndian::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Mask bits land in the bytes of a u64 in lane order, and units are read by
// reinterpreting bytes: both take a little-endian processor, as every target is.
static_assert(std::endian::native == std::endian::little);

// Highway's scalar form and its emulation of 128-bit vectors (what a
// processor without SSSE3 runs) have no vector registers: there a 64-bit
// word of eight bytes is the widest thing compared at once.
#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128
#define OSTREL_WORDS_NOT_VECTORS 1
#else
#define OSTREL_WORDS_NOT_VECTORS 0
#endif

#if OSTREL_WORDS_NOT_VECTORS
// Bit i set when byte i of the word is below n (1 to 0x80): adding 0x80 - n
// to its low seven bits carries into its top bit exactly when they reach n,
// and a byte whose own top bit is set is not below n either. The eight top
// bits are then gathered into the low byte by one multiplication.
HWY_INLINE uint64_t below(uint64_t word, uint8_t n) {
    constexpr uint64_t ones = 0x0101010101010101;
    const uint64_t top = ~(((word & 0x7F * ones) + (0x80 - n) * ones) | word) & 0x80 * ones;
    return ((top >> 7) * 0x0102040810204080) >> 56;
}

// The masks of the 64 bytes at p.
HWY_INLINE void windowMasks(const uint8_t* HWY_RESTRICT p, ByteBits& bits) {
    uint64_t words[8];
    uint64_t any = 0;
    for (size_t k = 0; k < 8; ++k) {
        words[k] = u64(p + 8 * k);
        any |= words[k];
    }
    if (any == 0) {
        bits = {~0ull, ~0ull, ~0ull, ~0ull};
        return;
    }
    bits = {};
    for (size_t k = 0; k < 8; ++k) {
        bits.zero |= below(words[k], 1) << (8 * k);
        bits.upTo1 |= below(words[k], 2) << (8 * k);
        bits.upTo4 |= below(words[k], 5) << (8 * k);
        bits.low |= below(words[k], 0x20) << (8 * k);
    }
}
#else
// The mask of the vector that holds bytes k to k + N - 1 of a window (N is
// 16 or more), as bits k to k + N - 1 of `bits`, stored in place.
template <class D, class M>
HWY_INLINE void putMask(D d, M mask, size_t k, uint64_t& bits) {
    hn::StoreMaskBits(d, mask, reinterpret_cast<uint8_t*>(&bits) + k / 8);
}

// The masks of the 64 bytes at p.
HWY_INLINE void windowMasks(const uint8_t* HWY_RESTRICT p, ByteBits& bits) {
    // At most a window's 64 bytes per vector; lane counts are powers of two.
    const hn::CappedTag<uint8_t, 64> d;
    const size_t lanes = hn::Lanes(d);
    const auto zero = hn::Zero(d);
    auto any = zero;
    HWY_UNROLL(4)
    for (size_t k = 0; k < 64; k += lanes) any = hn::Or(any, hn::LoadU(d, p + k));
    if (hn::AllTrue(d, hn::Eq(any, zero))) {
        bits = {~0ull, ~0ull, ~0ull, ~0ull};
        return;
    }
    HWY_UNROLL(4)
    for (size_t k = 0; k < 64; k += lanes) {
        const auto v = hn::LoadU(d, p + k);
        putMask(d, hn::Eq(v, zero), k, bits.zero);
        putMask(d, hn::Lt(v, hn::Set(d, uint8_t{2})), k, bits.upTo1);
        putMask(d, hn::Lt(v, hn::Set(d, uint8_t{5})), k, bits.upTo4);
        putMask(d, hn::Lt(v, hn::Set(d, uint8_t{0x20})), k, bits.low);
    }
}
#endif

void ByteBitsOfWindows(const uint8_t* HWY_RESTRICT p, size_t count, size_t step, ByteBits* HWY_RESTRICT out) {
    for (size_t k = 0; k < count; ++k) windowMasks(p + step * k, out[k]);
}

// Below U+0020, or U+007F to U+009F.
HWY_INLINE bool isControlUnit(uint16_t unit) { return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F); }

// The offset of the first control unit among the UTF-16LE units from offset
// x on (at x's byte parity), or the size when none follows.
HWY_INLINE int64_t firstControlUnit(const uint8_t* HWY_RESTRICT bytes, int64_t size, int64_t x) {
#if !OSTREL_WORDS_NOT_VECTORS
    const hn::ScalableTag<uint16_t> d16;
    const hn::Repartition<uint8_t, decltype(d16)> d8;
    const auto width = static_cast<int64_t>(hn::Lanes(d8));
    for (; x + width <= size; x += width) {
        const auto units = hn::BitCast(d16, hn::LoadU(d8, bytes + x));
        // Below 0x20, or 0x7F to 0x9F: less than 0x21 once 0x7F is taken away, wrapping.
        const auto control = hn::Or(hn::Lt(units, hn::Set(d16, uint16_t{0x20})),
                                    hn::Lt(hn::Sub(units, hn::Set(d16, uint16_t{0x7F})), hn::Set(d16, uint16_t{0x21})));
        const intptr_t first = hn::FindFirstTrue(d16, control);
        if (first >= 0) return x + 2 * first;
    }
#endif
    for (; x + 2 <= size; x += 2)
        if (isControlUnit(u16(bytes + x))) return x;
    return size;
}

// Bit i: whether the count at x + i may start a name, from the masks m of
// the 64 bytes from x - 4.
HWY_INLINE uint64_t nameCountBits(const ByteBits& m) {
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
    return count & (string | lookOrPosition) & ((uint64_t{1} << nameCountStep) - 1);
}

size_t NameCountsOfWindows(const uint8_t* HWY_RESTRICT bytes, int64_t size, int64_t first, int64_t end,
                           int64_t* HWY_RESTRICT controls, NameCount* HWY_RESTRICT out) {
    // The masks of all windows first, so that each is read back well after it was stored.
    ByteBits masks[nameCountWindows];
    for (int64_t w = first; w < end; ++w) {
        const int64_t x = w * nameCountStep;
        if (x >= 4 && x + 60 <= size) {
            windowMasks(bytes + x - 4, masks[w - first]);
            continue;
        }
        // A window that reaches outside the bytes is read from a copy filled
        // with 0xFF there, a byte no test accepts, so nothing reaches outside.
        uint8_t edge[64];
        std::memset(edge, 0xFF, sizeof edge);
        const int64_t from = std::max<int64_t>(x - 4, 0);
        const int64_t to = std::min<int64_t>(x + 60, size);
        if (to > from) std::memcpy(edge + (from - x + 4), bytes + from, static_cast<size_t>(to - from));
        windowMasks(edge, masks[w - first]);
    }
    size_t found = 0;
    for (int64_t w = first; w < end; ++w) {
        const ByteBits& m = masks[w - first];
        // Zero bytes hold no count: a window without another byte from x to x + 52 is passed over.
        if (((~m.zero >> 4) & ((uint64_t{1} << (nameCountStep + 1)) - 1)) == 0) continue;
        for (uint64_t bits = nameCountBits(m); bits != 0; bits &= bits - 1) {
            const int64_t a = w * nameCountStep + std::countr_zero(bits);
            const uint32_t count = u32(bytes + a);
            const int64_t last = a + 4 + 2 * (int64_t{count} - 1);
            bool clean = count >= 1 && last + 2 <= size && u16(bytes + last) == 0;
            if (clean) {
                int64_t& control = controls[(a + 4) & 1];
                if (control < a + 4) control = firstControlUnit(bytes, size, a + 4);
                clean = control == last;
            }
            out[found++] = {a, count, clean};
        }
    }
    return found;
}

int64_t Target() { return HWY_TARGET; }

#undef OSTREL_WORDS_NOT_VECTORS

}  // namespace LittleEndian::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace LittleEndian {

HWY_EXPORT(ByteBitsOfWindows);
HWY_EXPORT(NameCountsOfWindows);
HWY_EXPORT(Target);

void byteBitsOfWindows(const uint8_t* p, size_t count, size_t step, ByteBits* out) {
    HWY_DYNAMIC_DISPATCH(ByteBitsOfWindows)(p, count, step, out);
}

size_t nameCountsOfWindows(std::span<const uint8_t> bytes, int64_t first, int64_t end, int64_t controls[2],
                           NameCount* out) {
    return HWY_DYNAMIC_DISPATCH(NameCountsOfWindows)(bytes.data(), static_cast<int64_t>(bytes.size()), first, end,
                                                     controls, out);
}

const char* vectorPath() { return hwy::TargetName(HWY_DYNAMIC_DISPATCH(Target)()); }

}  // namespace LittleEndian
#endif
