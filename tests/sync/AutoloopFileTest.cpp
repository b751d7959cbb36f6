/*
 * Builds autoloop files byte by byte and checks how they are parsed and merged. Malformed files
 * must be refused with an exact text and byte offset, which pins the order in which the parser
 * reads and checks its fields. Well-formed ones come from the fixture's writer and are read back
 * as bank names, autoloop names by id, and slot lists. The last two tests pass parsed files to
 * LibraryReader, which combines a main file with an optional extended one.
 */
#include "sync/AutoloopFile.h"
#include "sync/ReadError.h"

#include "sync/ProjectFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Fixture::Bytes;
using Fixture::u16;

// Turns the outcome into text so that a table can compare it: the description of a ReadError, or
// "parsed" when nothing was thrown. Another kind of exception passes through and fails the test.
std::string parseError(std::span<const uint8_t> bytes) {
    try {
        AutoloopFile file(bytes);
    } catch (const ReadError& e) {
        return e.description();
    }
    return "parsed";
}

// The file start up to the bank count.
Bytes start(uint32_t banks) {
    // The magic takes bytes 0 to 3, the zeros 4 to 15, one number 16 to 19 and the bank count 20
    // to 23, so whatever a case appends begins at byte 24.
    Bytes b;
    b.raw({0xAA, 0xAA, 0x09, 0x55}).zeros(12).u32(0).u32(banks);
    return b;
}

// One bank "A" with no autoloops and an empty slot list, ending with the trailing byte.
Bytes oneBank() {
    // The whole is 45 bytes: 24 for the start, 4 for the bank marker, 8 for the name (its count of
    // 2, then A and the terminator), 4 for each of the two counts and 1 at the end.
    Bytes b = start(1);
    b.u32(1).utf16(u"A").u32(0).u32(0).u8(0);
    return b;
}

TEST(AutoloopFile, RefusesEachMalformationWithItsTextAndOffset) {
    struct Case {
        const char* what;
        std::function<Bytes()> build;
        // Takes the built bytes because the last two cases expect an offset that depends on the
        // size of the file.
        std::function<std::string(const Bytes&)> expected;
    };
    const auto at = [](const char* phrase, int64_t offset) {
        return [=](const Bytes&) { return std::string(phrase) + " at byte " + std::to_string(offset); };
    };
    // A wrong count or marker is reported at the byte after it: the bank count fills 20 to 23 and
    // is refused at 24. A read that runs out is reported where it began: with 18 bytes, the number
    // at 16 fails at 16. An unterminated string is reported where its units begin, at 32.
    const Case cases[] = {
        {"three bytes",
         [] {
             return Bytes().raw({0xAA, 0xAA, 0x09});
         },
         at("not a SoundSwitch file", 0)},
        {"wrong magic",
         [] {
             return Bytes().raw({0xAA, 0xAA, 0x09, 0x56}).zeros(40);
         },
         at("not a SoundSwitch file", 0)},
        {"ends before the bank count",
         [] {
             return Bytes().raw({0xAA, 0xAA, 0x09, 0x55}).zeros(14);
         },
         at("unexpected end", 16)},
        {"no banks", [] { return start(0).zeros(20); }, at("bad bank count", 24)},
        {"17 banks", [] { return start(17).zeros(20); }, at("bad bank count", 24)},
        {"bank marker 3", [] { return start(1).u32(3).utf16(u"A"); }, at("expected bank marker", 28)},
        {"string count 0", [] { return start(1).u32(1).u32(0).zeros(8); }, at("bad string length", 32)},
        {"string count 1025",
         [] {
             Bytes b = start(1).u32(1).u32(1025);
             // All 1025 units are present (2050 bytes), so it is the limit on the count that
             // refuses the string and not the end of the file.
             return b.zeros(2050);
         },
         at("bad string length", 32)},
        {"string past the end", [] { return start(1).u32(1).u32(3).units(u"AB"); }, at("bad string length", 32)},
        {"unterminated string", [] { return start(1).u32(1).u32(2).units(u"AB").zeros(8); },
         at("unterminated string", 32)},
        {"1025 autoloops", [] { return start(1).u32(1).utf16(u"A").u32(1025).zeros(8); }, at("bad autoloop count", 40)},
        {"autoloop marker 3", [] { return start(1).u32(1).utf16(u"A").u32(1).u32(3).zeros(40); },
         at("expected autoloop marker", 44)},
        {"autoloop name marker 0",
         [] { return start(1).u32(1).utf16(u"A").u32(1).u32(2).u32(7).u32(0).u32(0).zeros(40); },
         at("expected autoloop name marker", 56)},
        {"257 slots", [] { return start(1).u32(1).utf16(u"A").u32(0).u32(257).zeros(1100); }, at("bad slot count", 44)},
        {"slot ids cut short",
         [] {
             // The slot count ends at 44 and the first id at 48; the second id has only two of its
             // four bytes, so the read that began at 48 fails.
             return start(1).u32(1).utf16(u"A").u32(0).u32(2).u32(9).raw({1, 2});
         },
         at("unexpected end", 48)},
        {"trailing byte missing",
         [] {
             Bytes b = oneBank();
             b.data.pop_back();
             return b;
         },
         [](const Bytes& b) { return "unexpected end at byte " + std::to_string(b.size()); }},
        {"one byte too many", [] { return oneBank().u8(0); },
         [](const Bytes& b) { return "unexpected data at the end at byte " + std::to_string(b.size() - 1); }},
    };
    for (const auto& c : cases) {
        const Bytes bytes = c.build();
        EXPECT_EQ(parseError(bytes), c.expected(bytes)) << c.what;
    }
}

TEST(AutoloopFile, ReadsBanksNamesAndSlots) {
    // 16 is the largest bank count accepted, as the table above refuses 17.
    std::vector<Fixture::AutoloopBank> banks(16, {u"", {}});
    banks[0] = {u"Bank 1 : Warm Up", {5, 6}};
    banks[1] = {u"Café 🎵", {}};
    const auto bytes = Fixture::autoloopFile(banks, {{5, u"Intro"}, {6, u"Drop"}, {5, u"Intro 2"}});
    const AutoloopFile file(bytes);
    ASSERT_EQ(file.bankNames.size(), 16u);
    EXPECT_EQ(file.bankNames[0], "Bank 1 : Warm Up");
    EXPECT_EQ(file.bankNames[1], "Café 🎵");
    EXPECT_EQ(file.bankNames[2], "");  // a count of 1 is the empty text
    ASSERT_NE(file.name(5), nullptr);
    EXPECT_EQ(*file.name(5), "Intro 2");  // the later record with the same id wins
    EXPECT_EQ(*file.name(6), "Drop");
    EXPECT_EQ(file.name(7), nullptr);
    EXPECT_EQ(file.slots[0], (std::vector<uint32_t>{5, 6}));
}

TEST(AutoloopFile, KeepsEmbeddedNulAndReplacesUnpairedSurrogates) {
    // The unpaired halves D800 and DC00 each become U+FFFD, three bytes in UTF-8, so the expected
    // text has 4 + 2 * 3 = 10 bytes, the NUL included.
    const std::u16string name{u'a', 0, u'b', 0xD800, u'c', 0xDC00};
    const AutoloopFile file(Fixture::autoloopFile({{name, {}}}, {}));
    EXPECT_EQ(file.bankNames[0], std::string("a\0b�"
                                             "c�",
                                             10));
}

TEST(AutoloopNames, MergesMainAndExtendedFiles) {
    const auto bank = [](std::u16string name, std::vector<uint32_t> ids) { return Fixture::AutoloopBank{name, ids}; };
    const AutoloopFile main(
        Fixture::autoloopFile({bank(u"M1", {1, 2}), bank(u"M2", {}), bank(u"M3", {}), bank(u"M4", {})},
                              {{1, u"Main one"}, {2, u"Main two"}, {3, u"Main three"}}));

    // Forty ids are more than the 32 slots a bank shows, so the merge has to cut this list.
    std::vector<uint32_t> many(40, 3);
    const AutoloopFile extended(Fixture::autoloopFile(
        {bank(u"Bank 1 : Warm Up", {2, 3, 99, 4, 1}), bank(u"A : B : C", {}), bank(u"E3", {}), bank(u"E4", many)},
        {{2, u"Ex two"}, {4, u"Ex four"}}));

    const auto withoutExtended = LibraryReader::autoloops(main, std::nullopt);
    EXPECT_EQ(withoutExtended.banks, (std::vector<std::string>{"M1", "M2", "M3", "M4"}));
    EXPECT_EQ(withoutExtended.names[0][0], "Main one");
    EXPECT_EQ(withoutExtended.names[0][2], "");

    const auto merged = LibraryReader::autoloops(main, extended);
    // Names from the extended file lose what stands before the first " : " and keep later ones: "A
    // : B : C" becomes "B : C".
    EXPECT_EQ(merged.banks, (std::vector<std::string>{"Warm Up", "B : C", "E3", "E4"}));
    ASSERT_EQ(merged.names.size(), 4u);
    for (const auto& names : merged.names) EXPECT_EQ(names.size(), 32u);
    // Ex wins for id 2, main supplies 3, id 99 has no name, slots past the list are empty.
    EXPECT_EQ(merged.names[0][0], "Ex two");
    EXPECT_EQ(merged.names[0][1], "Main three");
    // A slot whose id is in neither file shows its own place counted from one: id 99 is at index 2
    // and gives "3".
    EXPECT_EQ(merged.names[0][2], "3");
    EXPECT_EQ(merged.names[0][3], "Ex four");
    EXPECT_EQ(merged.names[0][4], "Main one");
    EXPECT_EQ(merged.names[0][5], "");
    EXPECT_EQ(merged.names[3][31], "Main three");  // ids past the 32nd slot are not shown
}

TEST(AutoloopNames, NeedsExactlyFourBanksInTheFileThatGivesThem) {
    const auto banks = [](size_t n) { return std::vector<Fixture::AutoloopBank>(n, {u"B", {}}); };
    const AutoloopFile four(Fixture::autoloopFile(banks(4), {}));
    const AutoloopFile three(Fixture::autoloopFile(banks(3), {}));
    const auto error = [](const AutoloopFile& main, const std::optional<AutoloopFile>& ex) {
        try {
            LibraryReader::autoloops(main, ex);
        } catch (const ReadError& e) {
            return e.description();
        }
        return std::string("merged");
    };
    EXPECT_EQ(error(three, std::nullopt), "expected 4 autoloop banks");
    EXPECT_EQ(error(four, three), "expected 4 autoloop banks");
    // With an extended file present the banks come from it, so a main file of three banks does no
    // harm; it only supplies names.
    EXPECT_EQ(error(three, four), "merged");
}

}  // namespace
