/*
 * Checks the binary layout of mappings and settings files against bytes put together by hand, so a
 * mistake shared by reader and writer can't cancel itself out. The small helpers turn values into
 * tagged bytes and `cat` joins them into whole files. Well-formed files are parsed, compared field
 * by field and serialised back to the same bytes. Malformed ones go through `parseError`, which
 * turns the outcome into text that one table can compare. The offsets expected there follow from
 * fixed sizes: a tagged number takes 12 bytes, a tagged string its length plus five.
 */
#include "mappings/ByteCodec.h"
#include "mappings/MappingFile.h"
#include "mappings/SettingsFile.h"
#include "mappings/SoundSwitchName.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The file layout spelled out byte by byte, independent of ByteWriter.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// A four-byte tag, then the value in eight bytes, lowest first. Going through unsigned gives
// negative values their two's complement bytes: -7 with type 06 becomes 06 03 38 01 F9 and seven
// times FF.
Bytes number(std::uint8_t type, std::int64_t v) {
    Bytes out{type, 0x03, 0x38, 0x01};
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i)));
    return out;
}
Bytes integer(std::int64_t v) { return number(0x06, v); }
Bytes count(std::int64_t v) { return number(0x08, v); }
// The string ends at a zero byte and carries no length, so "Pad" takes 4 + 3 + 1 = 8 bytes.
// Nothing checks the UTF-8, which lets a test write an invalid name.
Bytes text(std::string_view s) {
    Bytes out{0x05, 0x03, 0x38, 0x01};
    for (const char c : s) out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(0x00);
    return out;
}
Bytes address(Bytes b) { return cat({{0x07, 0x03, 0x38, 0x01}, b}); }

const Bytes signature{0xEF, 0xBE, 0xAD, 0xDE};
const Bytes mappingsHeader{0x01, 0x00, 0x01};
// Must stay above `strobeRecord`, which copies its characters: constants at namespace scope in one
// file are initialised from top to bottom.
const std::string strobe = std::string(SoundSwitchName::prefix) + "StrobeOverride";

// Note 68 on channel 16 driving the strobe effect, as the installer writes it.
const Bytes strobeRecord = cat({{0x07, 0x03, 0x38, 0x01, 0x00, 0x44, 0x0F},
                                {0x05, 0x03, 0x38, 0x01},
                                Bytes(strobe.begin(), strobe.end()),
                                {0x00, 0x01}});

// Returns the FormatError message, or "parsed" if the constructor succeeds. An exception of
// another type isn't caught here and fails the calling test.
std::string parseError(const Bytes& data, bool settings = false) {
    try {
        if (settings) {
            // The braces matter: `SettingsFile(data);` with parentheses would declare a new
            // variable named `data` and parse nothing.
            SettingsFile{data};
        } else {
            MappingFile{data};
        }
    } catch (const FormatError& e) {
        return e.what();
    }
    return "parsed";
}

TEST(MappingFile, EmptyFileRoundTrips) {
    const Bytes data = cat({signature, mappingsHeader, count(0), signature});
    // 4 signature bytes, 3 header bytes, a 12-byte count and 4 closing bytes. This also checks the
    // helpers, whose sizes the offsets further down rest on.
    ASSERT_EQ(data.size(), 23u);
    const MappingFile file(data);
    EXPECT_EQ(file.header, mappingsHeader);
    EXPECT_TRUE(file.devices.empty());
    EXPECT_TRUE(MappingFile::looksLike(data));
    EXPECT_EQ(file.serialized(), data);
}

// The fourth header byte shows that the parser takes header bytes up to the count tag, not a fixed
// three.
TEST(MappingFile, GoldenFileParsesAndSerialisesToTheSameBytes) {
    // Every flag value survives the round trip.
    Bytes manyFlags = cat({text("Flags"), integer(-7), {9, 8, 7, 6}, integer(256)});
    // Flags 128 to 255 reuse the addresses of 0 to 127, for example flag 200 gets number 72, so
    // the parser must also keep records that repeat an address.
    for (int flag = 0; flag < 256; ++flag) {
        manyFlags = cat({manyFlags,
                         address({1, static_cast<std::uint8_t>(flag & 0x7F), 0}),
                         text(strobe),
                         {static_cast<std::uint8_t>(flag)}});
    }
    manyFlags = cat({manyFlags, integer(42)});
    const Bytes data = cat({signature,
                            mappingsHeader,
                            {0x00},
                            count(3),
                            text("Ostrel Pad"),
                            integer(1),
                            {0, 0, 0, 0},
                            integer(1),
                            strobeRecord,
                            integer(0),
                            text("Old controller"),
                            integer(0),
                            integer(5),  // cleared: no reserved, no mappings
                            manyFlags,
                            signature});

    const MappingFile file(data);
    EXPECT_EQ(file.header, (Bytes{0x01, 0x00, 0x01, 0x00}));
    ASSERT_EQ(file.devices.size(), 3u);
    const auto& pad = file.devices[0];
    EXPECT_EQ(pad.name, "Ostrel Pad");
    ASSERT_EQ(pad.mappings.size(), 1u);
    EXPECT_EQ(pad.mappings[0], (MappingFile::Mapping{{0x00, 0x44, 0x0F}, strobe, 1}));
    const auto& cleared = file.devices[1];
    // A `first` of 0 marks a cleared record, and the number after it is already `last`. The
    // reserved bytes aren't in the file and read as zeros.
    EXPECT_TRUE(cleared.isCleared());
    EXPECT_EQ(cleared.last, 5);
    EXPECT_EQ(cleared.reserved, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    const auto& flagged = file.devices[2];
    EXPECT_EQ(flagged.first, -7);
    EXPECT_EQ(flagged.reserved, (std::array<std::uint8_t, 4>{9, 8, 7, 6}));
    ASSERT_EQ(flagged.mappings.size(), 256u);
    EXPECT_EQ(flagged.mappings[255].flag, 255);
    EXPECT_EQ(flagged.last, 42);

    EXPECT_EQ(file.serialized(), data);
}

// The fields left out here take the defaults seen in the expected bytes. A default `first` of 0
// would mark the new device as cleared.
TEST(MappingFile, NewDeviceSerialisesToTheRecordLayout) {
    MappingFile file;
    file.header = mappingsHeader;
    file.devices.push_back({.name = "Ostrel Pad", .mappings = {{{0x00, 0x44, 0x0F}, strobe, 1}}});
    EXPECT_EQ(file.serialized(), cat({signature,
                                      mappingsHeader,
                                      count(1),
                                      text("Ostrel Pad"),
                                      integer(1),
                                      {0, 0, 0, 0},
                                      integer(1),
                                      strobeRecord,
                                      integer(0),
                                      signature}));
}

// A cleared record has no reserved bytes and no mapping count, so the output must gain both.
// `first` goes from 0 to 1, while the 9 in `last` is kept.
TEST(MappingFile, SetMappingsTurnsAClearedDeviceIntoANormalOne) {
    MappingFile file(cat({signature, mappingsHeader, count(1), text("Pad"), integer(0), integer(9), signature}));
    auto& device = file.devices.at(0);
    ASSERT_TRUE(device.isCleared());
    device.setMappings({{{0x00, 0x44, 0x0F}, strobe, 1}});
    EXPECT_FALSE(device.isCleared());
    EXPECT_EQ(file.serialized(), cat({signature,
                                      mappingsHeader,
                                      count(1),
                                      text("Pad"),
                                      integer(1),
                                      {0, 0, 0, 0},
                                      integer(1),
                                      strobeRecord,
                                      integer(9),
                                      signature}));

    // A normal device keeps its own reserved bytes and `first`.
    MappingFile::Device normal{.name = "X", .first = 3, .reserved = {1, 2, 3, 4}, .mappings = {}};
    // An empty list doesn't clear the device, because `first` stays 3.
    normal.setMappings({});
    EXPECT_EQ(normal.first, 3);
    EXPECT_EQ(normal.reserved, (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
}

// The byte FF is read as U+FFFD, which takes three bytes in UTF-8, so the original byte is lost.
// Parsing still succeeds: a caller that must preserve the file has to compare `serialized()` with
// the input.
TEST(MappingFile, InvalidUtf8IsReadWithReplacementsAndNoLongerRoundTrips) {
    const Bytes data = cat({signature, mappingsHeader, count(1), text("Pad\xFF"), integer(0), integer(0), signature});
    const MappingFile file(data);
    EXPECT_EQ(file.devices.at(0).name, "Pad�");
    EXPECT_NE(file.serialized(), data);
}

// One name spells é as a single code point, the other as e followed by U+0301, the bytes CC 81.
// They count as equal, but a different flag or address byte still tells mappings apart.
TEST(MappingFile, MappingsCompareControlsByCanonicalEquivalence) {
    const std::string prefix(SoundSwitchName::prefix);
    const MappingFile::Mapping precomposed{{0, 1, 2}, prefix + "Café", 1};
    EXPECT_EQ(precomposed, (MappingFile::Mapping{{0, 1, 2}, prefix + "Cafe\xCC\x81", 1}));
    EXPECT_NE(precomposed, (MappingFile::Mapping{{0, 1, 2}, prefix + "Café", 0}));
    EXPECT_NE(precomposed, (MappingFile::Mapping{{0, 1, 3}, prefix + "Café", 1}));
}

// Seven bytes are enough for a true result, so it doesn't promise that the file will parse.
TEST(MappingFile, LooksLikeChecksOnlyTheOpening) {
    EXPECT_TRUE(MappingFile::looksLike(cat({signature, mappingsHeader})));
    EXPECT_FALSE(MappingFile::looksLike(cat({signature, {0x01, 0x00}})));
    EXPECT_FALSE(MappingFile::looksLike(cat({signature, {0x02, 0x00, 0x01}, count(0), signature})));
    EXPECT_FALSE(MappingFile::looksLike(Bytes{}));
}

TEST(SettingsFile, ParsesAndSerialisesToTheSameBytes) {
    const std::string look = std::string(SoundSwitchName::prefix) + "StaticOverride3";
    const Bytes data = cat({signature,
                            {0x02, 0x00},
                            count(2),
                            text(strobe),
                            {0xFF, 0x00, 0x80, 0xFF},
                            {0x01},
                            text(look),
                            {1, 2, 3, 4},
                            {0x00},
                            signature});
    const SettingsFile file(data);
    EXPECT_EQ(file.header, (Bytes{0x02, 0x00}));
    ASSERT_EQ(file.entries.size(), 2u);
    EXPECT_EQ(file.entries[0].control, strobe);
    EXPECT_EQ(file.entries[0].rgba, (std::array<std::uint8_t, 4>{0xFF, 0x00, 0x80, 0xFF}));
    EXPECT_EQ(file.entries[0].mode, 1);
    EXPECT_EQ(file.entries[1].mode, 0);
    EXPECT_EQ(file.serialized(), data);
    // Both kinds open with the same signature; the header 02 00 rules this one out.
    EXPECT_FALSE(MappingFile::looksLike(data));
}

// A wrong tag is reported where the value starts, as with the missing address tag at byte 55. A
// value that was read and then refused is reported just past its end: a device count of 1001 fills
// bytes 7 to 18 and gives byte 19. An unterminated string is reported at its first character, 19 +
// 4 = 23.
TEST(FileFormat, MalformedFilesFailWithMessageAndOffset) {
    const Bytes opening = cat({signature, mappingsHeader, count(1)});                       // 19 bytes
    const Bytes device = cat({text("Pad"), integer(1), {0, 0, 0, 0}});                      // ends at 43
    const Bytes oneMapping = cat({opening, device, integer(1), address({0, 0x44, 0x0F})});  // ends at 62
    const Bytes settings = cat({signature, {0x02, 0x00}, count(1)});                        // 18 bytes
    const std::string x = std::string(SoundSwitchName::prefix) + "X";

    struct Case {
        const char* name;
        Bytes data;
        bool settings;
        const char* error;
    };
    // With 1000 devices the count passes, and parsing stops at byte 19 because the closing
    // signature stands where the first name should be. The last row does parse: it differs from
    // the row before it in the mode byte alone, so that byte was the reason for the refusal.
    const Case cases[] = {
        {"three bytes", {0xEF, 0xBE, 0xAD}, false, "unexpected end of file at byte 0"},
        {"wrong signature", cat({{0xDE, 0xAD, 0xBE, 0xEF}, mappingsHeader, count(0), signature}), false,
         "expected signature at byte 4"},
        {"nine header bytes", cat({signature, {1, 0, 1, 0, 0, 0, 0, 0, 0}, count(0), signature}), false,
         "no count after the header at byte 12"},
        {"ends in the header", cat({signature, mappingsHeader}), false, "unexpected end of file at byte 7"},
        {"1001 devices", cat({signature, mappingsHeader, count(1001), signature}), false,
         "implausible device count at byte 19"},
        {"negative devices", cat({signature, mappingsHeader, count(-1), signature}), false,
         "implausible device count at byte 19"},
        {"1000 devices are plausible", cat({signature, mappingsHeader, count(1000), signature}), false,
         "expected value of type 05 at byte 19"},
        {"unterminated name", cat({opening, {0x05, 0x03, 0x38, 0x01, 'P', 'a', 'd'}}), false,
         "unterminated string at byte 23"},
        {"first is not an int", cat({opening, text("Pad"), count(1)}), false, "expected value of type 06 at byte 27"},
        {"mapping count as a count tag", cat({opening, device, count(1)}), false,
         "expected value of type 06 at byte 43"},
        {"10001 mappings", cat({opening, device, integer(10001)}), false, "implausible mapping count at byte 55"},
        {"address tag missing", cat({opening, device, integer(1), text(strobe)}), false,
         "expected value of type 07 at byte 55"},
        {"control without prefix", cat({oneMapping, text("Strobe"), {1}, integer(0), signature}), false,
         "unexpected control name at byte 73"},
        {"prefix in other case", cat({oneMapping, text("soundswitch.controls.X"), {1}, integer(0), signature}), false,
         "unexpected control name at byte 89"},
        {"flag missing", cat({oneMapping, text(x)}), false, "unexpected end of file at byte 89"},
        {"closing signature missing", cat({signature, mappingsHeader, count(0)}), false,
         "unexpected end of file at byte 19"},
        {"wrong closing signature", cat({signature, mappingsHeader, count(0), {0xEF, 0xBE, 0xAD, 0xDF}}), false,
         "expected closing signature at byte 23"},
        {"byte after the end", cat({signature, mappingsHeader, count(0), signature, {0x00}}), false,
         "data after the closing signature at byte 23"},
        {"10001 entries", cat({signature, count(10001), signature}), true, "implausible entry count at byte 16"},
        {"entry without prefix", cat({settings, text("X"), {1, 2, 3, 4}, {0}, signature}), true,
         "unexpected control name at byte 24"},
        {"mode 2", cat({settings, text(x), {1, 2, 3, 4}, {2}, signature}), true, "unexpected mode byte at byte 50"},
        {"mode 1", cat({settings, text(x), {1, 2, 3, 4}, {1}, signature}), true, "parsed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseError(c.data, c.settings), c.error);
    }
}

}  // namespace
