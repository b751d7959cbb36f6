#include "sync/LittleEndian.h"

#include <unicode/ustring.h>

#include <array>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define OSTREL_BYTE_BITS_AVX512 1
#endif

namespace LittleEndian {

namespace {

void byteBitsEach(const uint8_t* p, size_t count, size_t step, ByteBits* out) {
    for (size_t k = 0; k < count; ++k) out[k] = byteBits64(p + step * k);
}

#if defined(OSTREL_BYTE_BITS_AVX512)
// A 64-byte window in one register; each mask is one unsigned compare.
__attribute__((target("avx512bw"))) void byteBitsAvx512(const uint8_t* p, size_t count, size_t step, ByteBits* out) {
    const __m512i one = _mm512_set1_epi8(1);
    const __m512i four = _mm512_set1_epi8(4);
    const __m512i low = _mm512_set1_epi8(0x1F);
    for (size_t k = 0; k < count; ++k) {
        const __m512i v = _mm512_loadu_si512(p + step * k);
        out[k] = {_mm512_testn_epi8_mask(v, v), _mm512_cmple_epu8_mask(v, one), _mm512_cmple_epu8_mask(v, four),
                  _mm512_cmple_epu8_mask(v, low)};
    }
}
#endif

using ByteBitsOfWindows = void (*)(const uint8_t*, size_t, size_t, ByteBits*);

ByteBitsOfWindows chosenByteBits() {
#if defined(OSTREL_BYTE_BITS_AVX512)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw")) return byteBitsAvx512;
#endif
    return byteBitsEach;
}

}  // namespace

void byteBitsOfWindows(const uint8_t* p, size_t count, size_t step, ByteBits* out) {
    static const ByteBitsOfWindows chosen = chosenByteBits();
    chosen(p, count, step, out);
}

std::string utf16(const uint8_t* units, size_t count) {
    if (count == 0) return {};
    // Most names are ASCII: copy those without a conversion.
    std::string ascii(count, '\0');
    size_t i = 0;
    for (uint16_t unit; i < count && (unit = u16(units + 2 * i)) < 0x80; ++i) ascii[i] = static_cast<char>(unit);
    if (i == count) return ascii;

    // The readers' strings hold at most 1024 units; longer ones take the heap.
    std::array<char16_t, 1024> onStack;
    std::vector<char16_t> onHeap;
    char16_t* text = onStack.data();
    if (count > onStack.size()) {
        onHeap.resize(count);
        text = onHeap.data();
    }
    for (size_t k = 0; k < count; ++k) text[k] = static_cast<char16_t>(u16(units + 2 * k));

    // Each UTF-16 unit becomes at most three UTF-8 bytes (a pair of units, four).
    std::string out(count * 3, '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, text, static_cast<int32_t>(count), 0xFFFD,
                       nullptr, &status);
    if (U_FAILURE(status)) return {};
    out.resize(static_cast<size_t>(length));
    return out;
}

}  // namespace LittleEndian
