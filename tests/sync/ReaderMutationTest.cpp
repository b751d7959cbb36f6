// Random mutations of well-formed project files, with fixed seeds and a fixed
// number of rounds: no crash, no sanitizer report, every result of the
// promised shape, and the position search agreeing with its rule. The
// readers are compiled into this program with AddressSanitizer and
// UndefinedBehaviorSanitizer.
#include "mappings/ByteMutation.h"
#include "sync/ProjectFixture.h"
#include "sync/ReaderChecks.h"
#include "sync/VectorPaths.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using ReaderChecks::Bytes;

void mutateAndCheck(const Bytes& seed, std::uint32_t randomSeed, int rounds,
                    const std::function<std::string(const Bytes&)>& fault) {
    ASSERT_EQ(fault(seed), "");
    std::mt19937 random(randomSeed);
    for (int round = 0; round < rounds; ++round) {
        const Bytes data = ByteMutation::mutant(seed, random);
        ASSERT_EQ(fault(data), "") << "round " << round;
    }
}

Bytes smallVenueFile() {
    Fixture::VenueSpec venue{Fixture::guid(1), u"Club", {{5, 1}, {8, 0}}, {}, {u"Warm", u"Peak"}, {}};
    for (size_t k = 0; k < 128; ++k) venue.looks.push_back(k % 7 ? Fixture::u16(std::to_string(k + 1)) : u"Look");
    venue.positions = {{u"  Left ", Fixture::guid(40)}, {u"Right", Fixture::guid(41)}};
    Fixture::VenueSpec second{Fixture::guid(2), u"", {{2, 3}}, venue.looks, {}, {{u"Back", Fixture::guid(40)}}};
    return Fixture::venueFile({venue, second});
}

TEST(ReaderMutation, AutoloopFileMutants) {
    mutateAndCheck(Fixture::autoloopFile({{u"A : Warm", {1, 2, 3}}, {u"B", {}}, {u"C", {3}}, {u"D", {9, 1}}},
                                         {{1, u"One"}, {2, u"Two"}, {3, u"Three"}}),
                   11, 5000, [](const Bytes& b) { return ReaderChecks::autoloopFault(b); });
}

TEST(ReaderMutation, VenueFileMutants) {
    // The file holds the GUIDs of the positions at the places the check looks up.
    Bytes seed = smallVenueFile();
    Fixture::Bytes tail;
    Fixture::position(tail, u"Mid", Fixture::guid(42));
    seed.insert(seed.begin() + static_cast<std::ptrdiff_t>(seed.size() / 2), tail.data.begin(), tail.data.end());
    mutateAndCheck(seed, 12, 1500, [](const Bytes& b) { return ReaderChecks::venueFault(b, true); });
}

TEST(ReaderMutation, PositionRecordMutants) {
    // Short files of position records and GUIDs, so that mutants often form
    // other candidate names around the searched GUID.
    Fixture::Bytes b;
    b.zeros(28).raw(Fixture::guid(7));
    Fixture::position(b, u" A", Fixture::guid(7));
    Fixture::position(b, u"\t", Fixture::guid(7));
    Fixture::position(b, u"Stage Left", Fixture::guid(7)).zeros(3);
    mutateAndCheck(b.data, 13, 20000, [](const Bytes& d) { return ReaderChecks::venueFault(d, true); });
}

TEST(ReaderMutation, DenseRandomVenueBytes) {
    // Bytes drawn from the values the venue records are made of (counts, the
    // markers, zero fill, text and control units), with short strings and
    // look, look bank and position records dropped in: many overlapping
    // candidate strings and records, on which the one pass over the file must
    // find exactly what the rules read step by step find, on every vector
    // path (the same bytes on each).
    const uint8_t alphabet[] = {0, 0, 0, 0, 0, 1, 1, 2, 3, 4, 5, 0x0D, 0x20, 'A', '3', 0x7F, 0x9F, 0xAA, 0xFF};
    const Fixture::Guid venue = Fixture::guid(3);
    onEveryVectorPath([&] {
        std::mt19937 random(16);
        for (int round = 0; round < 3000; ++round) {
            Fixture::Bytes b;
            b.raw({0xAA, 0xAA, 0x09, 0x55}).zeros(24).raw(venue);
            const size_t length = 64 + random() % 1500;
            while (b.size() < length) {
                switch (random() % 12) {
                case 0: Fixture::look(b, random() % 3 ? u"33" : u"A\x01", random() % 2); break;
                case 1:
                    Fixture::position(b, random() % 2 ? u" B " : u"C", random() % 2 ? venue : Fixture::guid(4));
                    break;
                case 2: b.raw(venue).u32(random() % 3).u32(random() % 2 ? 32 : 1); break;
                case 3: b.u32(random() % 320); break;
                case 4: b.utf16(random() % 2 ? u"A" : u"AB"); break;
                case 5:  // one look bank name, then a Banks 2–4 list
                    b.u8(1).u32(1).utf16(u"W").u32(2 + random() % 3).raw(venue).u32(2);
                    Fixture::look(b, random() % 2 ? u"33" : u"");
                    break;
                default: b.u8(alphabet[random() % std::size(alphabet)]);
                }
            }
            ASSERT_EQ(ReaderChecks::venueFault(b.data, true), "") << "round " << round;
        }
    });
}

TEST(ReaderMutation, PaletteAndSettingsFileMutants) {
    Fixture::Palette palette;
    palette.positionGuids[0] = "{00112233-4455-6677-8899-aabbccddeeff}";
    mutateAndCheck(Fixture::paletteFile(palette), 14, 5000,
                   [](const Bytes& b) { return ReaderChecks::paletteFault(b) + ReaderChecks::settingsFault(b); });
    const Bytes settings = Fixture::settingsFile(
        {Fixture::entry("StaticOverride3", {1, 2, 3, 4}, 1), Fixture::entry("AutoLoopsPlayAutoloop40", {0, 0, 0, 0})});
    mutateAndCheck(settings, 15, 10000, [](const Bytes& b) { return ReaderChecks::settingsFault(b); });
}

}  // namespace
