/*
 * Builds palette and per-control settings files in memory or in a temporary folder, reads them
 * through LibraryReader, and checks both what comes back and which damage is fatal. Palette tests
 * pass bytes straight to readPalette; ControlSettings tests write files under "recordable" and
 * pass the project folder to readControlSettings. Failures are compared as text: the helpers turn
 * a ReadError into its description and a successful read into "read". The last test checks the
 * length limit of maybeSettingsFile directly.
 */
#include "sync/PaletteSettings.h"
#include "sync/ReadError.h"

#include "sync/ProjectFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

using Fixture::Bytes;
using Movement = SoundSwitchLibrary::Movement;

// Drops the palette itself, so it suits only tests of whether a read succeeds. An exception other
// than ReadError passes through and fails the test.
std::string paletteError(std::span<const uint8_t> bytes) {
    try {
        LibraryReader::readPalette(bytes);
    } catch (const ReadError& e) {
        return e.description();
    }
    return "read";
}

// Signature, then the colour patterns in the given order (colour bytes 1 2 3 4),
// then the movement block and nine GUIDs.
Bytes palette(std::initializer_list<int> order, uint64_t effect = 0, double rate = 0.5, double size = 0.5) {
    // The list may repeat, swap or leave out numbers, which is how the search tests make bad
    // files. The default effect, rate and size form a usable movement block.
    Bytes b;
    b.raw({0xEF, 0xBE, 0xAD, 0xDE});
    for (int j : order) b.tagString(Fixture::colourControl(j)).raw({1, 2, 3, 4});
    // 4 + 8 + 8 + 8 = 28 bytes lie between the ninth colour and the tagged 9. The reader expects
    // that distance, so a change here costs the movement value.
    b.zeros(4).u64(effect).f64(rate).f64(size).tagInt(9);
    for (int k = 0; k < 9; ++k) b.tagString("g" + std::to_string(k));
    return b;
}

// Colours are stored blue first, so 10 20 30 comes out as "#302010"; the fourth byte, FF in one
// and 00 in the other, has no effect. Empty GUIDs must stay in the list because the index is the
// position's slot. The lone FF byte is not valid UTF-8 and becomes a replacement character instead
// of failing the read.
TEST(Palette, ReadsColoursMovementAndPositionGuids) {
    Fixture::Palette spec;
    spec.colors[0] = {0x10, 0x20, 0x30, 0xFF};
    spec.colors[8] = {0xAB, 0xCD, 0xEF, 0x00};
    spec.positionGuids = {"{A}", "", "B", "", "", "", "", "", "café\xFF"};
    const auto result = LibraryReader::readPalette(Fixture::paletteFile(spec));
    ASSERT_EQ(result.colors.size(), 9u);
    EXPECT_EQ(result.colors[0], "#302010");  // stored blue, green, red
    EXPECT_EQ(result.colors[1], "#000000");
    EXPECT_EQ(result.colors[8], "#EFCDAB");
    EXPECT_EQ(result.movement, (Movement{3, 0.5, 0.25}));
    EXPECT_EQ(result.positionGUIDs, (std::vector<std::string>{"{A}", "", "B", "", "", "", "", "", "café�"}));
}

TEST(Palette, ColourSearchesNeverGoBack) {
    EXPECT_EQ(paletteError(palette({0, 1, 2, 3, 4, 5, 6, 7, 8})), "read");
    // One wrong signature byte, followed by a complete palette with its own correct signature at
    // byte 4: the signature counts only at the very start.
    EXPECT_EQ(paletteError(Bytes().raw({0xEF, 0xBE, 0xAD, 0xDF}).raw(palette({0, 1, 2, 3, 4, 5, 6, 7, 8}).data)),
              "not a SoundSwitch settings file");
    // Looking for pattern 3 runs past the 4 in front of it, and no other 4 follows. Messages count
    // from 1, so pattern 4 is reported as override 5. In the next case a second 4 after the 3
    // satisfies the search.
    EXPECT_EQ(paletteError(palette({0, 1, 2, 4, 3, 5, 6, 7, 8})), "color override 5 not found");
    EXPECT_EQ(paletteError(palette({0, 1, 2, 4, 3, 4, 5, 6, 7, 8})), "read");
    EXPECT_EQ(paletteError(palette({0, 1, 2, 3, 4, 5, 6, 7})), "color override 9 not found");
    // The ninth pattern with fewer than 4 bytes after it.
    Bytes cut = Bytes().raw({0xEF, 0xBE, 0xAD, 0xDE});
    for (int j = 0; j < 9; ++j) cut.tagString(Fixture::colourControl(j)).raw({1, 2, 3, 4});
    // Leaves three of the ninth colour's four bytes. A pattern without a full colour behind it
    // counts as not found.
    cut.data.pop_back();
    EXPECT_EQ(paletteError(cut), "color override 9 not found");
}

TEST(Palette, MovementToleranceAndClamping) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        uint64_t effect;
        double rate;
        double size;
        std::optional<Movement> expected;
    };
    // Effects 0 to 63 are accepted. Rate and size may stray 0.01 outside 0 to 1 and are then
    // clamped, so 1.005 becomes 1 and -0.005 becomes 0, while 1.02 and -0.011 are refused. 1 << 63
    // would be negative as a signed number, and NaN fails every ordered comparison, so both catch
    // a range check that tests too little. A refused block leaves movement empty without failing
    // the palette.
    const Case cases[] = {
        {63, 1.005, -0.005, Movement{63, 1, 0}},
        {0, 1.01, -0.01, Movement{0, 1, 0}},
        {0, 1.02, 0.5, std::nullopt},
        {0, 0.5, -0.011, std::nullopt},
        {64, 0.5, 0.5, std::nullopt},
        {1ull << 63, 0.5, 0.5, std::nullopt},
        {2, nan, 0.5, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto result = LibraryReader::readPalette(palette({0, 1, 2, 3, 4, 5, 6, 7, 8}, c.effect, c.rate, c.size));
        EXPECT_EQ(result.movement, c.expected) << c.effect << " " << c.rate << " " << c.size;
    }
}

TEST(Palette, MovementBlockStartsRightAfterTheNinthColour) {
    // Four bytes more between the ninth colour and the block move the int value 9
    // away from its place: no movement, but the GUIDs after it are still found.
    Bytes b = Bytes().raw({0xEF, 0xBE, 0xAD, 0xDE});
    for (int j = 0; j < 9; ++j) b.tagString(Fixture::colourControl(j)).raw({1, 2, 3, 4});
    b.zeros(8).u64(1).f64(0.5).f64(0.5).tagInt(9);
    // Nine equal strings still fill nine slots; duplicates are not merged.
    for (int k = 0; k < 9; ++k) b.tagString("g");
    const auto result = LibraryReader::readPalette(b);
    EXPECT_EQ(result.movement, std::nullopt);
    EXPECT_EQ(result.positionGUIDs.size(), 9u);
}

TEST(Palette, FirstRunOfNineGuidsWins) {
    Bytes b = Bytes().raw({0xEF, 0xBE, 0xAD, 0xDE});
    for (int j = 0; j < 9; ++j) b.tagString(Fixture::colourControl(j)).raw({1, 2, 3, 4});
    b.zeros(4).u64(1).f64(0.5).f64(0.5).tagInt(9);
    // The tagged int after these eight ends the run. If strings were collected across it, the
    // result would begin with "short" instead of "first0".
    for (int k = 0; k < 8; ++k) b.tagString("short");  // only eight: passed over
    b.tagInt(9);
    for (int k = 0; k < 9; ++k) b.tagString("first" + std::to_string(k));
    b.tagInt(9);
    for (int k = 0; k < 9; ++k) b.tagString("second");
    const auto result = LibraryReader::readPalette(b);
    EXPECT_EQ(result.positionGUIDs.front(), "first0");
    EXPECT_EQ(result.positionGUIDs.back(), "first8");

    Bytes eight = Bytes().raw({0xEF, 0xBE, 0xAD, 0xDE});
    for (int j = 0; j < 9; ++j) eight.tagString(Fixture::colourControl(j)).raw({1, 2, 3, 4});
    eight.zeros(4).u64(1).f64(0.5).f64(0.5).tagInt(9);
    for (int k = 0; k < 8; ++k) eight.tagString("g");
    // The tag is written by hand because tagString would add the closing 0 byte. Without that byte
    // the ninth string does not count, and unlike an unusable movement block, a palette without
    // nine GUIDs fails as a whole.
    eight.raw({0x05, 0x03, 0x38, 0x01}).raw("unterminated");
    EXPECT_EQ(paletteError(eight), "position overrides not found");
}

// Each test gets its own project folder. "recordable" does not exist until the first file is
// written, which NeedsOneFileThatParses relies on.
class ControlSettings : public ::testing::Test {
protected:
    Fixture::TempFolder project;

    void file(const std::string& name, std::vector<SettingsFile::Entry> entries) {
        Fixture::write(project.path() / "recordable" / name, Fixture::settingsFile(std::move(entries)));
    }
    // The signature is right but only two bytes follow, so the file has to be refused for its
    // frame and not for its first bytes.
    void damaged(const std::string& name) {
        Fixture::write(project.path() / "recordable" / name, Bytes().raw({0xEF, 0xBE, 0xAD, 0xDE, 0, 0}));
    }
    std::string error() {
        try {
            LibraryReader::readControlSettings(project.path());
        } catch (const ReadError& e) {
            return e.description();
        }
        return "read";
    }
};

// The two files whose modes are read. Where both name a control, the mode in the second one wins.
const std::string first = "f87a4dfc2a52298e7e4f71fa8a89395a.dat";
const std::string second = "fd852d1031114df1c6fcd630a41553d3.dat";

TEST_F(ControlSettings, ColoursFromEveryFileTheLaterNameWinning) {
    using Fixture::entry;
    // Pads are numbered 0 to 127 in banks of 32: 37 = 32 + 5 is [1][5], and 127 = 3 * 32 + 31 is
    // [3][31]. 128, -1 and "Bank1" name no pad and are ignored, whereas "+5" in the next file is
    // taken as 5.
    file("a.dat", {entry("AutoLoopsPlayAutoloop37", {0, 0, 0xFF, 0}), entry("AutoLoopsPlayAutoloop1", {1, 2, 3, 4}),
                   entry("AutoLoopsPlayAutoloop2", {1, 2, 3, 4}), entry("StaticOverride127", {0x10, 0x20, 0x30, 0x40}),
                   entry("StaticOverride128", {1, 1, 1, 1}), entry("AutoLoopsPlayAutoloop-1", {1, 1, 1, 1}),
                   entry("StaticOverrideBank1", {1, 1, 1, 1})});
    // An entry without a usable colour still replaces an earlier one. Both the all-FF entry and
    // the one with zero blue, green and red empty their slots.
    file("b.dat", {entry("AutoLoopsPlayAutoloop1", {0xFF, 0xFF, 0xFF, 0xFF}),  // clears a.dat's colour
                   entry("AutoLoopsPlayAutoloop2", {0, 0, 0, 0x7F}), entry("StaticOverride+5", {9, 9, 9, 9})});
    Fixture::write(project.path() / "recordable/c.DAT",
                   Fixture::settingsFile({entry("StaticOverride6", {9, 9, 9, 9})}));
    Fixture::write(project.path() / "recordable/d.dat.bak",
                   Fixture::settingsFile({entry("StaticOverride6", {9, 9, 9, 9})}));

    const auto result = LibraryReader::readControlSettings(project.path());
    EXPECT_EQ(result.autoloops[1][5], "#FF0000");  // pad 37: second bank, sixth slot
    EXPECT_EQ(result.autoloops[0][1], std::nullopt);
    EXPECT_EQ(result.autoloops[0][2], std::nullopt);
    EXPECT_EQ(result.looks[3][31], "#302010");
    EXPECT_EQ(result.looks[0][5], "#090909");
    EXPECT_EQ(result.looks[0][6], std::nullopt);  // not a ".dat" file
    // Counting every slot shows that no ignored entry landed somewhere else: only autoloop 37 and
    // looks 127 and 5 remain.
    size_t colours = 0;
    for (const auto* grid : {&result.autoloops, &result.looks})
        for (const auto& bank : *grid)
            colours +=
                static_cast<size_t>(std::count_if(bank.begin(), bank.end(), [](auto& c) { return c.has_value(); }));
    EXPECT_EQ(colours, 3u);
    EXPECT_EQ(result.modes, (std::map<std::string, std::string>{}));  // no priority file: no modes
}

TEST_F(ControlSettings, ModesOnlyFromThePriorityFiles) {
    using Fixture::entry;
    // Mode 1 reads as "toggle" and 0 as "press". Autoloop pads, PositionOverride0 and the
    // out-of-range look 128 get no mode even in a priority file.
    file(first, {entry("StaticOverride127", {}, 1), entry("ColourOverride8", {}, 0), entry("StaticOverride128", {}, 1),
                 entry("AutoLoopsPlayAutoloop3", {}, 1), entry("UVOverride", {}, 1), entry("PositionOverride0", {}, 1),
                 entry("StrobeOverride", {}, 1)});
    file(second, {entry("StrobeOverride", {}, 0)});
    file("e.dat", {entry("HueOverride", {}, 1)});
    const auto result = LibraryReader::readControlSettings(project.path());
    EXPECT_EQ(result.modes, (std::map<std::string, std::string>{{"StaticOverride127", "toggle"},
                                                                {"ColourOverride8", "press"},
                                                                {"UVOverride", "toggle"},
                                                                {"StrobeOverride", "press"}}));
}

TEST_F(ControlSettings, TheLastModeOfEachControlNameWins) {
    using Fixture::entry;
    // Look pads in the order of their numbers, spelt more than one way, again later in a file and in the later file.
    file(first, {entry("StaticOverride5", {}, 1), entry("StaticOverride05", {}, 0), entry("StaticOverride10", {}, 1),
                 entry("StaticOverride+7", {}, 1), entry("StaticOverride5", {}, 0), entry("StrobeOverride", {}, 1),
                 entry("StaticOverride100", {}, 1), entry("StaticOverride2", {}, 0)});
    file(second, {entry("StaticOverride10", {}, 0), entry("StaticOverride2", {}, 1), entry("StaticOverride0", {}, 1)});
    const auto result = LibraryReader::readControlSettings(project.path());
    EXPECT_EQ(result.modes, (std::map<std::string, std::string>{{"StaticOverride0", "toggle"},
                                                                {"StaticOverride05", "press"},
                                                                {"StaticOverride10", "press"},
                                                                {"StaticOverride100", "toggle"},
                                                                {"StaticOverride2", "toggle"},
                                                                {"StaticOverride+7", "toggle"},
                                                                {"StaticOverride5", "press"},
                                                                {"StrobeOverride", "toggle"}}));
}

TEST_F(ControlSettings, ADamagedPriorityFileRemovesModesNotColours) {
    using Fixture::entry;
    damaged(first);
    file(second, {entry("StaticOverride0", {0, 0, 0xFF, 0}, 1)});
    const auto result = LibraryReader::readControlSettings(project.path());
    EXPECT_EQ(result.looks[0][0], "#FF0000");
    // Empty, not an empty map: the modes are unknown, even though the second file parsed and holds
    // one. An empty map is the result when neither priority file exists.
    EXPECT_EQ(result.modes, std::nullopt);
}

TEST_F(ControlSettings, NeedsOneFileThatParses) {
    // Only the start of the message is compared. The steps below build on one another in the same
    // folder, so their order matters.
    EXPECT_EQ(error().rfind("recordable not readable: ", 0), 0u) << error();  // no folder
    std::filesystem::create_directories(project.path() / "recordable");
    EXPECT_EQ(error(), "no per-control settings file");
    damaged("a.dat");
    Fixture::write(project.path() / "recordable/mappings.dat", Bytes().raw({0xEF, 0xBE, 0xAD, 0xDE, 1, 0, 1}));
    EXPECT_EQ(error(), "no per-control settings file");
    // The two unusable files are still there, so this also shows that they are passed over once
    // one file parses.
    file("empty.dat", {});
    EXPECT_EQ(error(), "read");  // parses with no entries
}

// Files shorter than 16 bytes are not read: no frame that short passes, however it begins and ends.
TEST(SettingsFrame, NothingShorterThanSixteenBytesPasses) {
    const std::vector<uint8_t> smallest = Fixture::settingsFile({});
    EXPECT_TRUE(LibraryReader::maybeSettingsFile(smallest));
    for (size_t size = 0; size < 16; ++size)
        for (size_t cut = 0; cut <= smallest.size(); ++cut) {
            // The smallest file's first bytes, then its last ones.
            std::vector<uint8_t> b(smallest.begin(),
                                   smallest.begin() + static_cast<std::ptrdiff_t>(std::min(cut, size)));
            // With size 10 and cut 4 this gives the first four bytes and the last six. A cut of 0
            // gives only the ending, and a cut of size or more only the beginning. The smallest
            // file must have at least 15 bytes, or the iterator would fall before its start.
            b.insert(b.end(), smallest.end() - static_cast<std::ptrdiff_t>(size - b.size()), smallest.end());
            EXPECT_FALSE(LibraryReader::maybeSettingsFile(b)) << size << " bytes, cut at " << cut;
        }
}

}  // namespace
