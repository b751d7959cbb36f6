/*
 * Builds small venue files byte by byte and checks what LibraryReader reads from them: 128 static
 * look names in four banks of 32, and the names of the look banks. The helper file() writes the
 * common start, and a test's body adds the lists behind it. Bank 1 has a list of its own, headed
 * by the venue's GUID and the integers 1 and 32. Banks 2 to 4 share one, headed by 4, the GUID and
 * 2. A refusal by readLooks is compared as text through error(), while readLookBankNames answers
 * nullopt.
 */
#include "sync/ReadError.h"
#include "sync/StaticLooks.h"

#include "sync/ProjectFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Fixture::Bytes;
using Fixture::u16;

const Fixture::Guid venueGuid = Fixture::guid(1);

// A venue file whose first venue carries venueGuid, followed by `body`.
std::vector<uint8_t> file(const std::function<void(Bytes&)>& body) {
    Bytes b;
    // Four bytes and 20 zeros put the venue header at offset 24. Four bytes of the header come
    // before its GUID, which therefore fills bytes 28 to 43, the place that decides the venue when
    // the caller names none.
    b.raw({0xAA, 0xAA, 0x09, 0x55}).zeros(20);
    Fixture::venueHeader(b, venueGuid, u"Club").zeros(8);
    body(b);
    return b.zeros(16).data;
}

// Gives "read" when readLooks returns, so that one table can hold successes and refusals alike.
// Only ReadError is caught; another exception would reach GoogleTest and fail the test.
std::string error(std::span<const uint8_t> bytes, std::optional<Fixture::Guid> venue = std::nullopt) {
    try {
        LibraryReader::readLooks(bytes, venue);
    } catch (const ReadError& e) {
        return e.description();
    }
    return "read";
}

Fixture::Looks named(const std::string& prefix) {
    Fixture::Looks looks;
    for (int k = 1; k <= 128; ++k) looks.push_back(u16(prefix + std::to_string(k)));
    return looks;
}

TEST(StaticLooks, ReadsBothListsOfTheVenue) {
    Fixture::VenueSpec first{venueGuid, u"Club", {}, named("Club "), {}, {}};
    Fixture::VenueSpec second{Fixture::guid(2), u"Hall", {}, named("Hall "), {}, {}};
    second.looks[40] = std::nullopt;  // written as its own number: unnamed
    const auto bytes = Fixture::venueFile({first, second});

    const auto byDefault = LibraryReader::readLooks(bytes, std::nullopt);  // bytes 28 to 43
    ASSERT_EQ(byDefault.size(), 4u);
    for (const auto& bank : byDefault) EXPECT_EQ(bank.size(), 32u);
    EXPECT_EQ(byDefault[0][0], "Club 1");
    EXPECT_EQ(byDefault[3][31], "Club 128");

    const auto hall = LibraryReader::readLooks(bytes, Fixture::guid(2));
    EXPECT_EQ(hall[1][0], "Hall 33");
    // Index 40 is 32 + 8, so the look set to nullopt above is the ninth of the second bank.
    EXPECT_EQ(hall[1][8], std::nullopt);
    EXPECT_EQ(error(bytes, Fixture::guid(7)), "look lists not found");
}

TEST(StaticLooks, RefusesFilesThatAreNotSoundSwitchFiles) {
    // The right first four bytes are not enough: with nothing but zeros up to byte 64, the file is
    // refused with the same message as one whose fourth byte is wrong.
    std::vector<uint8_t> short64(64, 0);
    std::copy_n(std::begin({0xAA, 0xAA, 0x09, 0x55}), 4, short64.begin());
    EXPECT_EQ(error(short64), "not a SoundSwitch file");
    auto wrongMagic = Fixture::venueFile({{venueGuid, u"Club", {}, {}, {}, {}}});
    wrongMagic[3] = 0x00;
    EXPECT_EQ(error(wrongMagic), "not a SoundSwitch file");
}

TEST(StaticLooks, UnnamedLookRule) {
    const auto bytes = file([](Bytes& b) {
        b.raw(venueGuid).u32(1).u32(32);
        for (int k = 1; k <= 32; ++k) {
            if (k == 12)
                Fixture::look(b, u"12");  // own number, 12 zero bytes: unnamed
            else if (k == 13)
                Fixture::look(b, u"13", true);  // own number, then data: keeps its name
            else if (k == 14)
                Fixture::look(b, u"13");  // another number: keeps its name
            else
                Fixture::look(b, u16("L" + std::to_string(k)));
        }
        b.zeros(8).u8(0).u32(4).raw(venueGuid).u32(2);
        // These 96 looks fill three banks, each named with its own slot number. The number a name
        // is compared with runs on from 33 to 128 and does not start again at 1 in each bank.
        for (int k = 33; k <= 128; ++k) Fixture::look(b, u16(std::to_string(k)));
    });
    const auto looks = LibraryReader::readLooks(bytes, std::nullopt);
    EXPECT_EQ(looks[0][11], std::nullopt);
    EXPECT_EQ(looks[0][12], "13");
    EXPECT_EQ(looks[0][13], "13");
    EXPECT_EQ(looks[1][0], std::nullopt);
    EXPECT_EQ(looks[3][31], std::nullopt);
}

TEST(StaticLooks, AnInvalidRecordShiftsLaterSlotsAndJunkIsSkipped) {
    const auto bytes = file([](Bytes& b) {
        b.raw(venueGuid).u32(1).u32(32);
        // There are 33 valid records for 32 slots. The two invalid records and the junk take no
        // slot, so the walk is full at L32 and leaves L33 unread.
        for (int k = 1; k <= 33; ++k) {
            if (k == 5) Fixture::look(b, u"Line\nbreak");
            if (k == 9) Fixture::look(b, u"");
            if (k == 20) b.raw({0x05, 0, 0, 0, 0x07}).zeros(9);  // junk, half a header
            Fixture::look(b, u16("L" + std::to_string(k)));
        }
        b.zeros(8).u8(0).u32(4).raw(venueGuid).u32(2);
        for (int k = 33; k <= 128; ++k) Fixture::look(b, u16("M" + std::to_string(k)));
    });
    const auto looks = LibraryReader::readLooks(bytes, std::nullopt);
    EXPECT_EQ(looks[0][4], "L5");  // the invalid record is passed over
    // Had one of the stretches before L5, L9 and L20 taken a slot, index 20 would hold L20 or an
    // earlier name.
    EXPECT_EQ(looks[0][20], "L21");
    EXPECT_EQ(looks[0][31], "L32");
    EXPECT_EQ(looks[1][0], "M33");
}

TEST(StaticLooks, BankOneWalkRunsIntoTheNextListWhenRecordsAreMissing) {
    const auto bytes = file([](Bytes& b) {
        b.raw(venueGuid).u32(1).u32(32);
        for (int k = 1; k <= 31; ++k) Fixture::look(b, u16("L" + std::to_string(k)));
        // The tab is a control character, so this record is no look and Bank 1 has only 31 of its
        // 32.
        Fixture::look(b, u"Bad\tname");
        b.zeros(8).u8(0).u32(4).raw(venueGuid).u32(2);
        for (int k = 33; k <= 128; ++k) Fixture::look(b, u16("M" + std::to_string(k)));
    });
    const auto looks = LibraryReader::readLooks(bytes, std::nullopt);
    EXPECT_EQ(looks[0][31], "M33");  // slot 32 takes the next record found
    // Banks 2 to 4 are read from their own list head, whatever the Bank 1 walk has used, so M33
    // appears twice.
    EXPECT_EQ(looks[1][0], "M33");
}

TEST(StaticLooks, DuplicateAndMissingLists) {
    // With fewer than 32 records the head still promises 32, which gives a list that is recognised
    // but cannot be walked to its end.
    const auto bank1 = [](Bytes& b, int records) {
        b.raw(venueGuid).u32(1).u32(32);
        for (int k = 1; k <= records; ++k) Fixture::look(b, u"X");
        b.zeros(8);
    };
    const auto banks2to4 = [](Bytes& b, int records) {
        b.u8(0).u32(4).raw(venueGuid).u32(2);
        for (int k = 1; k <= records; ++k) Fixture::look(b, u"Y");
        b.zeros(8);
    };
    struct Case {
        const char* what;
        std::function<void(Bytes&)> body;
        const char* expected;
    };
    const Case cases[] = {
        {"both lists",
         [&](Bytes& b) {
             bank1(b, 32);
             banks2to4(b, 96);
         },
         "read"},
        {"second Bank 1 list, even one whose walk fails",
         [&](Bytes& b) {
             bank1(b, 32);
             banks2to4(b, 96);
             bank1(b, 1);
         },
         "two Bank 1 look lists"},
        {"second Banks 2–4 list",
         [&](Bytes& b) {
             bank1(b, 32);
             banks2to4(b, 96);
             // One record instead of 96: here too the head alone makes it a second list, and the
             // duplicate is what gets reported.
             banks2to4(b, 1);
         },
         "two Bank 2–4 look lists"},
        {"no Banks 2–4 list", [&](Bytes& b) { bank1(b, 32); }, "look lists not found"},
        {"Banks 2–4 list too short",
         [&](Bytes& b) {
             bank1(b, 32);
             // One look short of 96. Only zeros follow up to the end of the file, so the walk has
             // no further record to take.
             banks2to4(b, 95);
         },
         "look lists not found"},
    };
    for (const auto& c : cases) EXPECT_EQ(error(file(c.body)), c.expected) << c.what;
}

// Puts the bytes under test directly before the head of a Banks 2 to 4 list, the anchor at which
// the bank names must end. A single look follows the head, so finding the names does not depend on
// a complete list.
std::optional<std::vector<std::string>> bankNames(const std::function<void(Bytes&)>& before, bool named33 = true,
                                                  Fixture::Guid listGuid = venueGuid) {
    return LibraryReader::readLookBankNames(file([&](Bytes& b) {
        before(b);
        b.u32(4).raw(listGuid).u32(2);
        Fixture::look(b, named33 ? u"33" : u"Intro");
    }));
}

TEST(LookBankNames, FindsTheListBeforeTheFirstBanksTwoToFourList) {
    using Names = std::vector<std::string>;
    const auto records = [](Bytes& b, std::initializer_list<std::u16string_view> names) {
        b.u8(static_cast<uint8_t>(names.size()));
        for (auto name : names) b.u32(1).utf16(name);
    };
    // (The last name's terminator byte, 0, is a candidate with no names; more names win.)
    EXPECT_EQ(bankNames([&](Bytes& b) {
                  records(b, {u"Warm", u"Peak", u"Close"});
              }),
              (Names{"Warm", "Peak", "Close", ""}));
    EXPECT_EQ(bankNames([&](Bytes& b) {
                  // The 7 is filler before a count byte of 0. A list without names still counts as
                  // found and gives four empty names, not nullopt.
                  b.u32(7);
                  records(b, {});
              }),
              (Names{"", "", "", ""}));
    // Two one-name candidates end at the anchor, the second inside the first one's
    // name: the lower one wins, its name read whole, control units and U+0000 kept.
    EXPECT_EQ(bankNames([](Bytes& b) { b.u8(1).u32(1).u32(7).u8(0x41).u8(1).u32(1).u32(2).u16('B').u16(0); }),
              (Names{std::string("Ł\x01\0\x02\0B", 7), "", "", ""}));
    // Another venue's list is an anchor only when its first look is "33".
    EXPECT_EQ(bankNames([&](Bytes& b) { records(b, {u"X"}); }, false, Fixture::guid(5)), std::nullopt);
    // The GUID is another venue's, but the first look is "33", so the anchor holds. The single
    // name is filled up to four with empty ones.
    EXPECT_EQ(bankNames([&](Bytes& b) { records(b, {u"X"}); }, true, Fixture::guid(5)), (Names{"X", "", "", ""}));
    // Under the venue's own GUID the first look may have any name, here "Intro".
    EXPECT_EQ(bankNames([&](Bytes& b) { records(b, {u"X"}); }, false), (Names{"X", "", "", ""}));
    EXPECT_EQ(LibraryReader::readLookBankNames(std::vector<uint8_t>(100, 0)), std::nullopt);
}

}  // namespace
