/*
 * Holds the reader's failure paths and its string decoding, where the position moves only once the
 * string's length and terminator have passed their checks.
 */
#include "sync/BinReader.h"

#include "sync/LittleEndian.h"
#include "sync/ReadError.h"

void BinReader::failAtEnd() const { throw ReadError("unexpected end", position); }

void BinReader::failExpected(std::string_view name) const {
    throw ReadError("expected " + std::string(name), position);
}

std::string BinReader::string() {
    const uint32_t count = u32();
    const int64_t start = position;
    // The count includes the closing 0: 3 takes 6 bytes and yields 2 units. Ruling out 0 here
    // keeps count - 1 below from wrapping.
    if (count == 0 || count > 1024 || !LittleEndian::inside(bytes, start, 2 * int64_t{count}))
        throw ReadError("bad string length", start);
    const uint8_t* units = bytes.data() + start;
    if (LittleEndian::u16(units + 2 * (count - 1)) != 0) throw ReadError("unterminated string", start);
    position = start + 2 * int64_t{count};
    return LittleEndian::utf16(units, count - 1);
}
