#include "sync/VenueFile.h"

#include "sync/LittleEndian.h"
#include "sync/ProjectFixture.h"
#include "sync/VectorPaths.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace {

using Fixture::Bytes;
using Fixture::u16;

std::vector<std::string> texts(const VenueFile& file) {
    std::vector<std::string> out;
    for (const auto& s : VenueFile::strings(file.bytes)) out.push_back(s.text);
    return out;
}

TEST(VenueFileScan, RecordsValidStringsAndSkipsTheRestByteByByte) {
    EXPECT_EQ(VenueFile::strings(Bytes().utf16(u"").data).size(), 1u);           // 6 bytes
    EXPECT_TRUE(VenueFile::strings(Bytes().raw({1, 0, 0, 0, 0}).data).empty());  // 5 bytes

    Bytes b;
    b.utf16(u"")
        .utf16(std::u16string(300, u'x'))  // count 1 (empty) and count 301
        .u32(302)
        .units(std::u16string(301, u'y'))
        .u16(0)                // count 302: not a string
        .utf16(u"Tab\there")   // U+0009 inside: not a string
        .utf16(u"é\u00a0ok");  // U+00A0 is not a control character
    const VenueFile file(b.data);
    EXPECT_EQ(texts(file), (std::vector<std::string>{"", std::string(300, 'x'), "é\xC2\xA0ok"}));
    const auto strings = VenueFile::strings(file.bytes);
    EXPECT_EQ(strings[1].offset, 6);
    EXPECT_EQ(strings[1].end, 6 + 4 + 602);
}

// The scan's byte masks on every vector path against the rule byte by byte,
// on bytes at and around every limit, in windows that overlap as the scan's
// do.
TEST(VenueFileScan, ByteMasksFollowTheRuleForEveryByte) {
    constexpr uint8_t edges[] = {0, 1, 2, 4, 5, 0x1E, 0x1F, 0x20, 0x7F, 0x80, 0xFE, 0xFF};
    std::mt19937 random(24);
    std::vector<uint8_t> bytes(64 * 70);
    for (auto& b : bytes) b = random() % 3 == 0 ? static_cast<uint8_t>(random()) : edges[random() % std::size(edges)];
    constexpr size_t step = 52;
    std::fill_n(bytes.begin() + step * 3, 64, 0);  // a window of zeros
    std::vector<LittleEndian::ByteBits> expected((bytes.size() - 64) / step + 1, LittleEndian::ByteBits{});
    for (size_t window = 0; window < expected.size(); ++window) {
        const uint8_t* at = &bytes[step * window];
        for (int k = 0; k < 64; ++k) {
            expected[window].zero |= uint64_t{at[k] == 0} << k;
            expected[window].upTo1 |= uint64_t{at[k] <= 1} << k;
            expected[window].upTo4 |= uint64_t{at[k] <= 4} << k;
            expected[window].low |= uint64_t{at[k] < 0x20} << k;
        }
    }
    onEveryVectorPath([&] {
        std::vector<LittleEndian::ByteBits> masks(expected.size());
        LittleEndian::byteBitsOfWindows(bytes.data(), masks.size(), step, masks.data());
        for (size_t window = 0; window < masks.size(); ++window) {
            EXPECT_EQ(masks[window].zero, expected[window].zero) << "window " << window;
            EXPECT_EQ(masks[window].upTo1, expected[window].upTo1) << "window " << window;
            EXPECT_EQ(masks[window].upTo4, expected[window].upTo4) << "window " << window;
            EXPECT_EQ(masks[window].low, expected[window].low) << "window " << window;
        }
    });
}

TEST(VenueFileScan, NeverLooksInsideAStringItFound) {
    // A string whose last text unit's high byte, with the bytes after it, reads as a
    // second counted string starting inside the first.
    Bytes found;
    found.utf16(u"\u0341").u8(0).units(u"AB").u16(0).zeros(2);
    EXPECT_EQ(texts(VenueFile(found.data)), (std::vector<std::string>{"\xCD\x81"}));

    // With the first string broken, the scan steps on byte by byte and finds the inner one.
    Bytes broken = found;
    broken.data[0] = 3;
    EXPECT_EQ(texts(VenueFile(broken.data)), (std::vector<std::string>{"AB"}));
}

TEST(VenueFile, FindsVenuesAndTheirRanges) {
    const Fixture::Guid first = Fixture::guid(1);
    const Fixture::Guid second = Fixture::guid(2);
    Bytes b;
    b.raw({0xAA, 0xAA, 0x09, 0x55}).zeros(20);
    Fixture::venueHeader(b, first, u"Club").zeros(40);
    const int64_t secondStart = b.offset();
    Fixture::venueHeader(b, second, u"").utf16(u"Stage").zeros(10);
    // A name whose trailing integers are wrong is no venue.
    b.u32(4).raw(Fixture::guid(3)).u32(1).utf16(u"Not a venue").u32(15).u32(2).u32(2).zeros(4);

    const VenueFile file(b.data);
    ASSERT_EQ(file.venues.size(), 2u);
    EXPECT_EQ(file.venues[0], (Venue{first, "Club", {24, secondStart}}));
    EXPECT_EQ(file.venues[1], (Venue{second, "", {secondStart, b.offset()}}));
    EXPECT_TRUE(file.venuesFound());

    // The first venue's GUID must be the one at bytes 28 to 43.
    Bytes shifted;
    shifted.raw({0xAA, 0xAA, 0x09, 0x55}).zeros(24);
    Fixture::venueHeader(shifted, first, u"Club").zeros(4);
    const VenueFile other(shifted.data);
    EXPECT_EQ(other.venues.size(), 1u);
    EXPECT_FALSE(other.venuesFound());
    EXPECT_FALSE(VenueFile(System::FileBytes{}).venuesFound());
}

TEST(VenueFile, VenueNamesOfAProjectFolder) {
    Fixture::TempFolder project;
    EXPECT_TRUE(LibraryReader::venueNames(project.path()).empty());  // no file

    Fixture::VenueSpec club{Fixture::guid(1), u"Club", {}, {}, {}, {}};
    Fixture::VenueSpec unnamed{Fixture::guid(2), u"", {}, {}, {}, {}};
    Fixture::write(project.path() / "SoundSwitchVenues.bin", Fixture::venueFile({club, unnamed}));
    EXPECT_EQ(LibraryReader::venueNames(project.path()), (std::vector<std::string>{"Club", ""}));

    std::vector<uint8_t> junkFirst = Fixture::venueFile({club});
    junkFirst.insert(junkFirst.begin() + 4, 4, 0);  // bytes 28 to 43 no longer hold its GUID
    Fixture::write(project.path() / "SoundSwitchVenues.bin", junkFirst);
    EXPECT_TRUE(LibraryReader::venueNames(project.path()).empty());
}

// A venue "Main" whose records follow from `fixtures`, and another venue after it.
std::optional<VenueFile::GroupLights> tally(const std::function<void(Bytes&)>& fixtures) {
    Bytes b;
    b.raw({0xAA, 0xAA, 0x09, 0x55}).zeros(20);
    Fixture::venueHeader(b, Fixture::guid(1), u"Main").zeros(8);
    fixtures(b);
    Fixture::venueHeader(b, Fixture::guid(2), u"Next").zeros(8);
    Fixture::fixture(b, {u"Fixture 1"}, {9, 1});
    const VenueFile file(b.data);
    EXPECT_EQ(file.venues.size(), 2u);
    return file.groupLights(file.venues.at(0));
}

TEST(VenueFileGroups, TalliesLightsPerGroup) {
    const auto groups = tally([](Bytes& b) {
        Fixture::fixture(b, {u"Fixture 1"}, {5, 2});
        Fixture::fixture(b, {u"Fixture 2", u"Fixture 3"}, {2, 2}, 0x90000000u);
        Fixture::fixture(b, {u"Fixture 007"}, {15, 4});
        Fixture::fixture(b, {u"Fixture 5"}, {1, 0});    // in no group, still a light
        Fixture::fixture(b, {u"Fixture 12a"}, {3, 1});  // no fixture string: not counted
        Fixture::fixture(b, {u"Fixture "}, {3, 1});
    });
    ASSERT_TRUE(groups);
    EXPECT_EQ(groups->lights, 4);
    EXPECT_EQ(groups->groups[0], (std::vector<int64_t>{}));
    EXPECT_EQ(groups->groups[1], (std::vector<int64_t>{2, 5}));
    EXPECT_EQ(groups->groups[2], (std::vector<int64_t>{}));
    EXPECT_EQ(groups->groups[3], (std::vector<int64_t>{15}));

    const auto none = tally([](Bytes&) {});
    ASSERT_TRUE(none);
    EXPECT_EQ(none->lights, 0);
}

TEST(VenueFileGroups, ABrokenFixtureMakesTheWholeTallyAbsent) {
    struct Case {
        const char* what;
        std::function<void(Bytes&)> fixtures;
    };
    const auto withLightData = [](Bytes& b, uint32_t first, uint32_t category, uint32_t group) {
        const size_t e = b.size();
        b.zeros(207).u32(first).zeros(4).u32(category).u32(group);
        b.padTo(e + 223);
    };
    const Case cases[] = {
        {"second fixture numbered u + 3",
         [&](Bytes& b) {
             const uint32_t u = 0x80000000u;
             b.u32(u).zeros(4).u32(7).u32(2).u32(0u - 2).u32(u + 1).zeros(12).utf16(u"Fixture 1");
             b.u32(u + 3).zeros(12).utf16(u"Fixture 2");
             withLightData(b, 0, 1, 1);
         }},
        {"fewer fixture strings than the head counts",
         [&](Bytes& b) {
             b.u32(0x80000000u).zeros(4).u32(7).u32(2).u32(0u - 2).u32(0x80000001u).zeros(12).utf16(u"Fixture 1");
             withLightData(b, 0, 1, 1);
         }},
        {"head number without its top bit",
         [](Bytes& b) {
             Fixture::fixture(b, {u"Fixture 1"}, {1, 1}, 0x7FFFFFFFu);
         }},
        {"group 5",
         [](Bytes& b) {
             Fixture::fixture(b, {u"Fixture 1"}, {1, 5});
         }},
        {"first light value above 1023",
         [&](Bytes& b) {
             b.u32(0x80000000u).zeros(4).u32(7).u32(1).u32(0u - 1).u32(0x80000001u).zeros(12).utf16(u"Fixture 1");
             withLightData(b, 1024, 1, 1);
         }},
        {"light data beyond the venue",
         [&](Bytes& b) {
             b.u32(0x80000000u).zeros(4).u32(7).u32(1).u32(0u - 1).u32(0x80000001u).zeros(12).utf16(u"Fixture 1");
             b.zeros(100);  // the next venue begins 100 bytes after the name, not 223
         }},
    };
    for (const auto& c : cases) EXPECT_FALSE(tally(c.fixtures)) << c.what;
}

TEST(PositionName, SearchesTheGuidInFileOrder) {
    // 00 11 22 … FF as text is stored as 33 22 11 00 55 44 77 66 88 … FF.
    const Fixture::Guid stored = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                  0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    const std::string text = "{00112233-4455-6677-8899-aabbccddeeff}";
    EXPECT_EQ(Fixture::guidText(stored), "{00112233-4455-6677-8899-AABBCCDDEEFF}");

    Bytes b;
    b.zeros(20);
    Fixture::position(b, u"   ", stored).zeros(3);                // only spaces: skipped
    Fixture::position(b, std::u16string{u'A', 0, u'B'}, stored);  // an embedded 0 unit: skipped
    Fixture::position(b, u"  Stage Left\t\u3000 ", stored).zeros(8);
    Fixture::position(b, u"Later", stored);
    EXPECT_EQ(LibraryReader::positionName(text, b.data), "Stage Left");
    EXPECT_EQ(LibraryReader::positionName("00112233445566778899AABBCCDDEEFF", b.data), "Stage Left");
    EXPECT_EQ(LibraryReader::positionName("{0112233-4455-6677-8899-aabbccddeeff}", b.data), std::nullopt);  // 31 digits
    EXPECT_EQ(LibraryReader::positionName(Fixture::guidText(Fixture::guid(9)), b.data), std::nullopt);

    // A GUID in the first 16 bytes has no room for a name before it.
    Bytes early;
    early.raw(stored).zeros(40);
    EXPECT_EQ(LibraryReader::positionName(text, early.data), std::nullopt);
}

}  // namespace
