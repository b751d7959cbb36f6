/*
 * Reads project folders built in temporary directories and checks the library, or the error, that
 * comes back. A bad autoloop file makes the whole read throw ReadError. Trouble in the venue,
 * palette or settings files still returns a library, with the fields concerned absent or holding
 * empty entries, and for looks and overrides a message beside it. Most tests follow one path:
 * write a project, change a file in it, read it and compare. A golden JSON file covers the
 * complete library, and RegularFile is tested directly.
 */
#include "sync/LibraryReader.h"
#include "sync/ReadError.h"
#include "sync/RegularFile.h"

#include "sync/ProjectFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <fstream>
#include <functional>

namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// The source folder is compiled in, so refreshing the golden file rewrites the copy in the source
// tree.
const fs::path goldenPath = fs::path(OSTREL_SOURCE_DIR) / "tests/sync/golden/library.json";

// Each test gets its own instance, and so its own project, which it may damage without affecting
// the others.
class LibraryReaderTest : public ::testing::Test {
protected:
    Fixture::TempFolder temp;
    // Must stay declared after temp, because members are initialised in declaration order and this
    // path is built from it. The folder name without its extension is the project name expected
    // further down.
    fs::path project = temp.path() / "Friday Club.ssproj";

    void SetUp() override { Fixture::writeProject(project, 12); }

    // Turns the outcome into text: the description of a ReadError, or "read" when nothing was
    // thrown. Any other exception passes through and fails the test.
    std::string readError(std::optional<int64_t> venue = std::nullopt) {
        try {
            LibraryReader::read(project, venue);
        } catch (const ReadError& e) {
            return e.description();
        }
        return "read";
    }
};

TEST_F(LibraryReaderTest, ReadsTheWholeProjectIntoTheGoldenLibrary) {
    const auto result = LibraryReader::read(project, 1);
    EXPECT_EQ(result.lookError, std::nullopt);
    EXPECT_EQ(result.overrideError, std::nullopt);

    // ordered_json keeps the keys in the order they were written, so a changed key order counts as
    // a difference too.
    const Json actual = Json::parse(result.library.encodedLine());
    // With the variable set, the file is rewritten before it is compared, so such a run refreshes
    // the golden file instead of testing against the old one. The temporary stream is closed at
    // the end of the statement, which lets the next line read complete content.
    if (std::getenv("OSTREL_UPDATE_GOLDEN")) std::ofstream(goldenPath) << actual.dump(1) << "\n";
    std::ifstream golden(goldenPath);
    ASSERT_TRUE(golden) << goldenPath;
    EXPECT_EQ(actual, Json::parse(golden)) << actual.dump(1);

    // Reading again without changes gives an equal library.
    EXPECT_EQ(LibraryReader::read(project, 1).library, result.library);
}

// Venue indexes count from 0. An index that names no venue, here 5 or -1, gives the same first
// venue as no index at all.
TEST_F(LibraryReaderTest, VenueSelection) {
    struct Case {
        std::optional<int64_t> index;
        std::string venue;
        std::string firstLook;
    };
    const Case cases[] = {
        {std::nullopt, "Club", "Club look 1"},
        {0, "Club", "Club look 1"},
        {1, "Hall", "Hall look 1"},
        {5, "Club", "Club look 1"},
        {-1, "Club", "Club look 1"},
    };
    for (const auto& c : cases) {
        const auto library = LibraryReader::read(project, c.index).library;
        // -99 only labels the case without an index in a failure message; -1 would be mistaken for
        // the last case.
        EXPECT_EQ(library.venue, c.venue) << c.index.value_or(-99);
        // Stops here when the looks are absent, since the next line dereferences them.
        ASSERT_TRUE(library.looks);
        EXPECT_EQ((*library.looks)[0][0], c.firstLook);
    }
}

// Each case damages one part of a project and checks that the read still returns, with unrelated
// fields intact.
TEST_F(LibraryReaderTest, PartialFailuresLeaveFieldsAbsent) {
    using Library = SoundSwitchLibrary;
    const std::string firstGuid = Fixture::guidText(Fixture::guid(8));
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
        std::optional<int64_t> venue;
        std::function<void(const LibraryReader::Result&)> check;
    };
    const Case cases[] = {
        {"venue file missing", [](const fs::path& p) { fs::remove(p / "SoundSwitchVenues.bin"); }, 1,
         [&](const LibraryReader::Result& r) {
             EXPECT_EQ(r.lookError, "SoundSwitchVenues.bin not readable");
             // The palette names a position by GUID only and its text is looked up in the venue
             // file, so losing that file also ends the positions. Colour overrides and movement do
             // not need it and survive.
             EXPECT_EQ(r.overrideError, "position " + firstGuid + " not found in SoundSwitchVenues.bin");
             EXPECT_FALSE(r.library.looks || r.library.lookBanks || r.library.positions);
             EXPECT_FALSE(r.library.groupLights || r.library.venue);
             EXPECT_TRUE(r.library.colorOverrides && r.library.movement && r.library.buttonModes);
         }},
        {"palette without position GUIDs",
         [](const fs::path& p) {
             Fixture::write(p / "recordable/01bede4d8ea57b3b58574d71826dc1f5.dat", Fixture::paletteFile({}));
         },
         1,
         [](const LibraryReader::Result& r) {
             EXPECT_EQ(r.overrideError, std::nullopt);
             // Nine nullopt entries, which is not the same as an absent list: the palette was read
             // but names no positions.
             EXPECT_EQ(r.library.positions, Library::OptionalTexts(9));
         }},
        {"palette missing",
         [](const fs::path& p) { fs::remove(p / "recordable/01bede4d8ea57b3b58574d71826dc1f5.dat"); }, 1,
         [](const LibraryReader::Result& r) {
             EXPECT_EQ(r.overrideError, "01bede4d8ea57b3b58574d71826dc1f5.dat not readable: no such file or directory");
             EXPECT_FALSE(r.library.colorOverrides || r.library.movement || r.library.positions);
             EXPECT_EQ(r.lookError, std::nullopt);
         }},
        {"one venue",
         [](const fs::path& p) {
             Fixture::write(p / "SoundSwitchVenues.bin",
                            Fixture::venueFile({{Fixture::guid(1), u"Solo", {{2, 1}}, {}, {}, {}}}));
         },
         0,
         [](const LibraryReader::Result& r) {
             // A lone venue is not named in the library, although its light groups are still read.
             EXPECT_EQ(r.library.venue, std::nullopt);
             EXPECT_EQ(r.library.groupLights, (std::vector<std::vector<int64_t>>{{2}, {}, {}, {}}));
         }},
        {"third venue unnamed",
         [](const fs::path& p) {
             Fixture::write(p / "SoundSwitchVenues.bin", Fixture::venueFile({{Fixture::guid(1), u"A", {}, {}, {}, {}},
                                                                             {Fixture::guid(2), u"B", {}, {}, {}, {}},
                                                                             {Fixture::guid(3), u"", {}, {}, {}, {}}}));
         },
         2,
         [](const LibraryReader::Result& r) {
             // The name is made up from the index plus one: index 2 gives "Venue 3".
             EXPECT_EQ(r.library.venue, "Venue 3");
             EXPECT_EQ(r.library.groupLights, std::nullopt);  // no lights at all
         }},
        {"damaged priority settings file",
         [](const fs::path& p) {
             Fixture::write(p / "recordable/f87a4dfc2a52298e7e4f71fa8a89395a.dat", Fixture::Bytes().raw({1, 2, 3}));
         },
         1,
         [](const LibraryReader::Result& r) {
             // The button modes go absent altogether, whereas the autoloop colours keep their
             // shape of 4 lists with 32 nullopt entries.
             EXPECT_EQ(r.library.buttonModes, std::nullopt);
             // The damaged file held the autoloop colours; the other one the look colours.
             EXPECT_EQ(r.library.autoloopColors, std::vector<Library::OptionalTexts>(4, Library::OptionalTexts(32)));
             ASSERT_TRUE(r.library.lookColors);
             EXPECT_EQ((*r.library.lookColors)[0][1], "#220110");
         }},
        {"no recordable folder", [](const fs::path& p) { fs::remove_all(p / "recordable"); }, 1,
         [](const LibraryReader::Result& r) {
             // Without the folder even the empty colour lists are gone, unlike after damage to a
             // single file.
             EXPECT_FALSE(r.library.autoloopColors || r.library.lookColors || r.library.buttonModes);
             EXPECT_TRUE(r.overrideError);
             EXPECT_TRUE(r.library.looks);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture::TempFolder folder;
        const fs::path p = folder.path() / "P";
        // A fresh project for each case, apart from the fixture's own, so that one case's damage
        // cannot reach the next.
        Fixture::writeProject(p, 2);
        c.change(p);
        c.check(LibraryReader::read(p, c.venue));
    }
}

TEST_F(LibraryReaderTest, AutoloopFailuresFailTheWholeRead) {
    fs::remove(project / "SoundSwitchAutoLoops.bin");
    EXPECT_EQ(readError(), "SoundSwitchAutoLoops.bin not readable: no such file or directory");

    // Puts a good main file back, so the errors that follow can only come from the extended one.
    Fixture::write(project / "SoundSwitchAutoLoops.bin", Fixture::fullAutoloopFile());
    Fixture::write(project / "SoundSwitchAutoLoopsEx.bin", Fixture::autoloopFile({{u"Only", {}}}, {}));
    EXPECT_EQ(readError(), "expected 4 autoloop banks");
    // A damaged extended file is not skipped in favour of the good main file; it fails the read.
    Fixture::write(project / "SoundSwitchAutoLoopsEx.bin", Fixture::Bytes().raw({0xAA, 0xAA, 0x09}));
    EXPECT_EQ(readError(), "not a SoundSwitch file at byte 0");

    // An extended file takes over banks and slots; names of both files are used.
    std::vector<Fixture::AutoloopBank> banks(4, {u"Ex", {}});
    // Slot 0 refers to an id named in the main file, slot 1 to one named in the extended file. The
    // slots after them stay unset and read as empty texts.
    banks[0].ids = {1, 500};
    Fixture::write(project / "SoundSwitchAutoLoopsEx.bin", Fixture::autoloopFile(banks, {{500, u"Extra"}}));
    const auto library = LibraryReader::read(project, 0).library;
    EXPECT_EQ(library.autoloopBanks, (std::vector<std::string>(4, "Ex")));
    EXPECT_EQ(library.autoloops[0][0], "1.1");
    EXPECT_EQ(library.autoloops[0][1], "Extra");
    EXPECT_EQ(library.autoloops[0][2], "");
    EXPECT_EQ(library.project, "Friday Club");
}

TEST(RegularFile, ReadsOnlyRegularFilesUpToTheLimit) {
    Fixture::TempFolder folder;
    const fs::path fifo = folder.path() / "SoundSwitchAutoLoops.bin";
    // Nothing ever opens the other end, so an ordinary blocking open for reading would hang the
    // test here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto error = [](const fs::path& path) {
        try {
            RegularFile::read(path);
        } catch (const ReadError& e) {
            return e.description();
        }
        // Spelled as std::string because both returns of the lambda must deduce the same type.
        return std::string("read");
    };
    EXPECT_EQ(error(fifo), "SoundSwitchAutoLoops.bin not readable: not a regular file");  // and does not block
    EXPECT_EQ(error(folder.path()), folder.path().filename().string() + " not readable: not a regular file");

    const fs::path big = folder.path() / "big.bin";
    Fixture::write(big, Fixture::Bytes().u8(1));
    // One byte over the limit is the smallest size that must be refused.
    fs::resize_file(big, RegularFile::maxSize + 1);  // sparse: costs no disk
    EXPECT_EQ(error(big), "big.bin not readable: larger than 256 MiB");

    // Shrinking keeps the first byte, 1, and two of the zeros that the growth filled in, hence {1,
    // 0, 0}.
    fs::resize_file(big, 3);
    EXPECT_EQ(RegularFile::read(big), (RegularFile::Bytes{1, 0, 0}));
}

// Paths are relative to the project folder. Entry 3 is the palette file that the cases above
// replace and remove.
TEST(LibraryReaderFiles, WatchedFilesInOrder) {
    EXPECT_EQ(LibraryReader::watchedFiles.size(), 6u);
    EXPECT_EQ(LibraryReader::watchedFiles[0], "SoundSwitchAutoLoops.bin");
    EXPECT_EQ(LibraryReader::watchedFiles[3], "recordable/01bede4d8ea57b3b58574d71826dc1f5.dat");
    EXPECT_EQ(LibraryReader::watchedFiles[5], "recordable/fd852d1031114df1c6fcd630a41553d3.dat");
}

}  // namespace
