#include "sync/LittleEndian.h"

#include <unicode/ustring.h>

#include <array>
#include <vector>

namespace LittleEndian {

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
