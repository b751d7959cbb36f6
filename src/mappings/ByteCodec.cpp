/*
 * Holds the parts of the codec kept out of line: the throwing failures, the variable-length read
 * and the text repair.
 */
#include "mappings/ByteCodec.h"

#include "platform/Text.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

// description_ is built from message_, since the parameter has been moved from; this needs
// message_ declared first.
FormatError::FormatError(std::string message, std::size_t offset)
    : message_(std::move(message)), offset_(offset), description_(message_ + " at byte " + std::to_string(offset)) {}

std::vector<std::uint8_t> ByteReader::raw(std::size_t count) {
    // Subtracting avoids the wrap-around that position_ + count could suffer. On failure the
    // position stays put.
    if (bytes_.size() - position_ < count) throw fail("unexpected end of file");
    const auto begin = bytes_.begin() + static_cast<std::ptrdiff_t>(position_);
    position_ += count;
    return {begin, begin + static_cast<std::ptrdiff_t>(count)};
}

void ByteReader::failAt(std::size_t offset, const char* message) { throw FormatError(message, offset); }

void ByteReader::failAtEnd(std::size_t offset) { failAt(offset, "unexpected end of file"); }

void ByteReader::failTag(std::size_t offset, ValueType type) {
    // Room for two digits and the terminator; a missing address reads "expected value of type 07".
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(rawValue(type)));
    throw FormatError(std::string("expected value of type ") + hex, offset);
}

void ByteReader::failUnterminated(std::size_t offset) { failAt(offset, "unterminated string"); }

void ByteReader::failExpected(std::size_t offset, std::string_view what) {
    throw FormatError("expected " + std::string(what), offset);
}

std::string ByteReader::repairedText(std::string_view text) { return Platform::Text::repairedUtf8(text); }

void ByteWriter::overflow() { throw std::length_error("a file's bytes outgrew the size computed for them"); }
