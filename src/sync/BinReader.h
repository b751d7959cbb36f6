#pragma once

#include "sync/LittleEndian.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Reads SoundSwitch's length-prefixed little-endian binary files. The caller
// sets position; every read advances it past what it consumed. After a
// failure (a ReadError naming the offset) the reader is not used again.
struct BinReader {
    std::span<const uint8_t> bytes;
    int64_t position = 0;

    // Inline, as a file is read a u32 at a time; only the failures are calls.
    uint32_t u32() {
        if (!LittleEndian::inside(bytes, position, 4)) [[unlikely]]
            failAtEnd();
        const uint32_t value = LittleEndian::u32(bytes.data() + position);
        position += 4;
        return value;
    }
    // Reads a u32 and fails with "expected <name>" unless it equals value.
    void expect(uint32_t value, std::string_view name) {
        if (u32() != value) [[unlikely]]
            failExpected(name);
    }
    // A u32 count n (1 to 1024) of UTF-16LE code units, the last one 0; the
    // text is the first n - 1 units.
    std::string string();

private:
    [[noreturn]] void failAtEnd() const;
    [[noreturn]] void failExpected(std::string_view name) const;
};
