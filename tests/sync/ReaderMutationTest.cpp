// Random mutations of well-formed project files, with fixed seeds and a fixed
// number of rounds: no crash, no sanitizer report, every result of the
// promised shape, and the position search agreeing with its rule. The
// readers are compiled into this program with AddressSanitizer and
// UndefinedBehaviorSanitizer.
#include "mappings/ByteMutation.h"
#include "sync/ProjectFixture.h"
#include "sync/ReaderChecks.h"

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
