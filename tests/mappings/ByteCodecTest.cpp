/*
 * Checks the binary codec from both sides: ByteReader on bytes laid out by hand, ByteWriter by its
 * exact output and by reading its output back, and readHeader on top of the reader. A tagged value
 * is one type byte, the bytes 03 38 01 and then its body, while raw bytes carry no tag and the
 * caller must know their length. The reader moves a position forward and reports failures as a
 * FormatError with an offset. The writer gets its size up front and refuses to go beyond it.
 */
#include "mappings/ByteCodec.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Runs `read` and returns the error's text, or "" when it did not throw.
std::string errorOf(const std::function<void()>& read) {
    // Only FormatError is turned into text. Another exception type escapes and fails the test, so
    // a wrong error type can't pass unnoticed.
    try {
        read();
    } catch (const FormatError& e) {
        return e.what();
    }
    return "";
}

TEST(ByteReader, ReadsEachValueType) {
    // Numbers have eight bytes with the lowest first, so 02 01 and six zeros read as 0x0102, and
    // eight FF bytes are -1. An address has three bytes, and a string runs up to a zero byte.
    const Bytes data{0x06, 0x03, 0x38, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  //
                     0x08, 0x03, 0x38, 0x01, 0x02, 0x01, 0,    0,    0,    0,    0,    0,     //
                     0x07, 0x03, 0x38, 0x01, 0x01, 0x44, 0x0F,                                //
                     0x05, 0x03, 0x38, 0x01, 0x00,                                            //
                     0x05, 0x03, 0x38, 0x01, 'A',  'B',  0x00, 0xAA};
    ByteReader reader(data);
    EXPECT_EQ(reader.integer(), -1);
    EXPECT_EQ(reader.count(), 0x0102);
    EXPECT_EQ(reader.address(), (AddressBytes{0x01, 0x44, 0x0F}));
    EXPECT_EQ(reader.string(), "");
    EXPECT_EQ(reader.string(), "AB");
    // 12 for the integer, 12 for the count, 7 for the address, 5 for the empty string and 7 for
    // "AB" make 43, with the final 0xAA still unread.
    EXPECT_EQ(reader.position(), 43u);
    EXPECT_FALSE(reader.isAtEnd());
    EXPECT_EQ(reader.raw(1), Bytes{0xAA});
    EXPECT_TRUE(reader.isAtEnd());
}

TEST(ByteReader, InvalidUtf8BecomesReplacementCharacters) {
    // 0xFF never occurs in UTF-8, and 0xC3 opens a two-byte sequence that the zero cuts short.
    // Each becomes one replacement character, and the zero must still end the string instead of
    // being swallowed as the second byte.
    const Bytes data{0x05, 0x03, 0x38, 0x01, 'a', 0xFF, 'b', 0xC3, 0x00};
    ByteReader reader(data);
    EXPECT_EQ(reader.string(),
              "a�"
              "b�");
    EXPECT_TRUE(reader.isAtEnd());
}

// The position after a failure is part of the contract. A wrong or short tag leaves the reader at
// the start of the value, and a broken body leaves it at 4, just behind the tag.
TEST(ByteReader, MalformedValuesFailWithMessageAndOffset) {
    const Bytes intOfMinusOne{0x06, 0x03, 0x38, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    struct Case {
        const char* name;
        Bytes bytes;
        std::function<void(ByteReader&)> read;
        const char* error;
        std::size_t positionAfter;
    };
    const Case cases[] = {
        {"count on an int", intOfMinusOne, [](ByteReader& r) { r.count(); }, "expected value of type 08 at byte 0", 0},
        {"string on an int", intOfMinusOne, [](ByteReader& r) { r.string(); }, "expected value of type 05 at byte 0",
         0},
        {"wrong tag bytes",
         {0x06, 0x03, 0x38, 0x02, 0, 0, 0, 0, 0, 0, 0, 0},
         [](ByteReader& r) { r.integer(); },
         "expected value of type 06 at byte 0",
         0},
        {"short tag", {0x07, 0x03, 0x38}, [](ByteReader& r) { r.address(); }, "expected value of type 07 at byte 0", 0},
        {"unterminated",
         {0x05, 0x03, 0x38, 0x01, 'A', 'B'},
         [](ByteReader& r) { r.string(); },
         "unterminated string at byte 4",
         4},
        {"short int",
         {0x06, 0x03, 0x38, 0x01, 1, 2, 3},
         [](ByteReader& r) { r.integer(); },
         "unexpected end of file at byte 4",
         4},
        {"short address",
         {0x07, 0x03, 0x38, 0x01, 1, 2},
         [](ByteReader& r) { r.address(); },
         "unexpected end of file at byte 4",
         4},
        {"raw past the end",
         {1, 2, 3, 4},
         [](ByteReader& r) {
             r.raw(1);
             // One byte is already taken, so three are left for a request of four. The refused
             // read takes none of them and the position stays at 1.
             r.raw(4);
         },
         "unexpected end of file at byte 1",
         1},
        {"expect mismatch",
         {0xDE, 0xAD, 0xBE, 0xEF},
         [](ByteReader& r) { r.expect(fileSignature, "signature"); },
         "expected signature at byte 4",
         4},
        {"expect past the end",
         {0xEF, 0xBE, 0xAD},
         [](ByteReader& r) { r.expect(fileSignature, "signature"); },
         "unexpected end of file at byte 0",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ByteReader reader(c.bytes);
        EXPECT_EQ(errorOf([&] { c.read(reader); }), c.error);
        EXPECT_EQ(reader.position(), c.positionAfter);
    }
    EXPECT_STREQ(FormatError("expected signature", 4).what(), "expected signature at byte 4");
}

// Too few bytes for a tag make peek answer false instead of throwing, so callers can use it near
// the end of the data. Peeking doesn't move the position, so several types can be tried in turn.
TEST(ByteReader, PeekNeedsTheWholeTag) {
    const Bytes shortTag{0x08, 0x03, 0x38}, wholeTag{0x08, 0x03, 0x38, 0x01};
    ByteReader reader(shortTag);
    EXPECT_FALSE(reader.peek(ValueType::count));
    ByteReader full(wholeTag);
    EXPECT_TRUE(full.peek(ValueType::count));
    EXPECT_FALSE(full.peek(ValueType::integer));
    EXPECT_EQ(full.position(), 0u);
    EXPECT_EQ(fromRawValue<ValueType>(std::uint8_t{8}), ValueType::count);
    EXPECT_EQ(fromRawValue<ValueType>(std::uint8_t{9}), std::nullopt);
}

TEST(ByteWriter, EveryValueReadsBackAsWritten) {
    // More than is needed: six numbers at 24 bytes a pair, then 31, 7 and 2 bytes make 184. The
    // end check below also shows that bytes() gives what was written and not the whole 256.
    ByteWriter writer(256);
    const std::int64_t numbers[] = {0,
                                    -1,
                                    1,
                                    std::numeric_limits<std::int64_t>::min(),
                                    std::numeric_limits<std::int64_t>::max(),
                                    0x0102030405060708};
    for (const auto n : numbers) {
        writer.integer(n);
        writer.count(n);
    }
    writer.string("SoundSwitch.Controls.Café");
    writer.address(Bytes{0x00, 0x44, 0x0F});
    writer.raw(Bytes{0xEF, 0xBE});

    ByteReader reader(writer.bytes());
    for (const auto n : numbers) {
        EXPECT_EQ(reader.integer(), n);
        EXPECT_EQ(reader.count(), n);
    }
    EXPECT_EQ(reader.string(), "SoundSwitch.Controls.Café");
    EXPECT_EQ(reader.address(), (AddressBytes{0x00, 0x44, 0x0F}));
    EXPECT_EQ(reader.raw(2), (Bytes{0xEF, 0xBE}));
    EXPECT_TRUE(reader.isAtEnd());
}

TEST(ByteWriter, WritesTheTaggedLayout) {
    // Exactly the size needed: 12 for the integer, then 4 + 3 + 1 for the string with its tag and
    // closing zero.
    ByteWriter writer(20);
    writer.integer(-2);
    writer.string(std::string("a\0b", 3));  // unchanged; a reader stops at the zero
    EXPECT_EQ(Bytes(writer.bytes().begin(), writer.bytes().end()),
              (Bytes{0x06, 0x03, 0x38, 0x01, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                     0xFF, 0xFF, 0x05, 0x03, 0x38, 0x01, 'a',  0x00, 'b',  0x00}));
    ByteReader reader(writer.bytes());
    reader.integer();
    // The writer keeps the inner zero, so the round trip is not exact here: the reader ends at it
    // and leaves "b" and the last zero unread.
    EXPECT_EQ(reader.string(), "a");
}

TEST(ByteWriter, StringsOfEveryLengthReadBack) {
    // Short, long and the lengths at which the writer copies differently.
    for (std::size_t length = 0; length <= 100; ++length) {
        std::string text;
        // The letters repeat after 26, which is no multiple of 8, 16 or 32, so a block of such a
        // size copied to the wrong place would change the text.
        for (std::size_t i = 0; i < length; ++i) text += static_cast<char>('A' + i % 26);
        ByteWriter writer(4 + length + 1 + 1);
        writer.string(text);
        // A byte straight after the closing zero shows that the string took exactly its own length
        // and that the next write begins in the right place.
        writer.byte(0x7F);
        ByteReader reader(writer.bytes());
        EXPECT_EQ(reader.string(), text) << length;
        EXPECT_EQ(reader.byte(), 0x7F) << length;
        EXPECT_TRUE(reader.isAtEnd()) << length;
    }
}

TEST(ByteWriter, RefusesToWritePastItsSize) {
    ByteWriter writer(15);
    writer.integer(1);
    EXPECT_THROW(writer.string("abc"), std::length_error);  // 8 bytes, 3 left
    // The refused string leaves no partial tag behind: the size is still 12, and the three free
    // bytes can be filled afterwards.
    EXPECT_EQ(writer.size(), 12u);
    writer.raw(Bytes{1, 2, 3});
    EXPECT_THROW(writer.byte(0), std::length_error);
    EXPECT_EQ(std::move(writer).bytes().size(), 15u);
}

// The header has no length field, so readHeader collects bytes until it meets a count tag, and
// eight is the largest length accepted. An empty header is valid too.
TEST(ReadHeader, CollectsUpToEightBytesBeforeTheCount) {
    const Bytes countTag{0x08, 0x03, 0x38, 0x01};
    auto withCount = [&](Bytes head) {
        head.insert(head.end(), countTag.begin(), countTag.end());
        return head;
    };
    const Bytes fourBytes = withCount({0x01, 0x00, 0x01, 0x00}), eightBytes = withCount({1, 2, 3, 4, 5, 6, 7, 8}),
                nineBytes = withCount({1, 2, 3, 4, 5, 6, 7, 8, 9}), shortBytes{1, 2, 3};
    ByteReader four(fourBytes);
    EXPECT_EQ(readHeader(four), (Bytes{0x01, 0x00, 0x01, 0x00}));
    EXPECT_EQ(four.position(), 4u);  // the count tag stays unread

    ByteReader none(countTag);
    EXPECT_TRUE(readHeader(none).empty());

    ByteReader eight(eightBytes);
    EXPECT_EQ(readHeader(eight).size(), 8u);

    ByteReader nine(nineBytes);
    // With nine bytes the tag starts at 9, but the search ends once eight are collected, so the
    // error names byte 8.
    EXPECT_EQ(errorOf([&] { readHeader(nine); }), "no count after the header at byte 8");

    ByteReader shortFile(shortBytes);
    // Here the data ends before the limit is reached and without a count tag, which gives the
    // end-of-file error at byte 3 instead.
    EXPECT_EQ(errorOf([&] { readHeader(shortFile); }), "unexpected end of file at byte 3");
}

}  // namespace
