/*
 * Checks reading a file in pieces, with a callback that counts them and can end the read by
 * throwing, and checks how a folder and a file name are joined. The first test works on a real
 * file in a temporary folder, the second on path text alone.
 */
#include "system/FileContents.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace {

TEST(FileContents, AReadInPiecesGivesTheWholeFileAndEndsWhereItsCallbackThrows) {
    std::string pattern = (fs::temp_directory_path() / "ostrel-pieces-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    const fs::path file = folder / "big.bin";
    // Two whole pieces and a few bytes more, no byte like its neighbours.
    std::vector<std::uint8_t> bytes(9 * 1024 * 1024 + 3);
    // The product repeats every 256 bytes; adding i / 4096 makes pages differ too. Byte 0 is 0 and
    // byte 4096 is 1, so data shifted by one page would show.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before it is read.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

    int pieces = 0;
    const System::FileBytes read = System::readRegularFileBuffer(file, System::maxFileSize, [&] { ++pieces; });
    EXPECT_TRUE(std::equal(read.begin(), read.end(), bytes.begin(), bytes.end()));
    EXPECT_EQ(pieces, 3);
    EXPECT_EQ(System::readRegularFileBufferIfPresent(folder, "none.bin", System::maxFileSize, [&] { ++pieces; }),
              std::nullopt);
    // Still 3: a missing file gives nullopt without a call of the callback.
    EXPECT_EQ(pieces, 3);

    // A type of the test's own, so catching it proves that the callback's exception came through
    // unchanged.
    struct Enough {};
    pieces = 0;
    EXPECT_THROW(System::readRegularFileBuffer(file, System::maxFileSize,
                                               [&] {
                                                   if (++pieces == 2) throw Enough{};
                                               }),
                 Enough);
    EXPECT_EQ(pieces, 2);
    fs::remove_all(folder);
}

// A file inside a folder names the same file as the folder's path joined with
// the / operator would.
TEST(FileContents, AFileInsideAFolderIsTheJoinedPath) {
    for (const char* folder : {"/a/Club.ssproj", "/a/Club.ssproj/", "Club.ssproj", "", "/"})
        for (const char* name : {"SoundSwitchVenues.bin", "recordable/x.dat"})
            EXPECT_EQ(fs::path(System::inFolder(folder, name)), fs::path(folder) / name) << folder << " + " << name;
}

}  // namespace
