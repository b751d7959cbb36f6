// Project files built to make the readers slow or greedy: the work and the
// memory of a read must stay in proportion to the file's size.
#include "sync/LibraryReader.h"
#include "sync/ProjectFixture.h"
#include "sync/StaticLooks.h"
#include "sync/VenueFile.h"

#include "support/ChildPeakMemory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace {

using Fixture::Bytes;

constexpr size_t MiB = 1024 * 1024;

TEST(HostileVenueFile, AllZeroGuidInAFileOfZeros) {
    // Every offset of a file of zero bytes is an occurrence of the all-zero
    // GUID, and at each one every name length used to be tried. A palette can
    // name that GUID, so the search must stay linear: here it finds the one
    // real name at the very end of 8 MiB.
    Bytes b;
    b.zeros(8 * MiB);
    Fixture::position(b, u"Back Wall", Fixture::Guid{});
    const std::string zeroGuid = "{00000000-0000-0000-0000-000000000000}";
    EXPECT_EQ(LibraryReader::positionName(zeroGuid, b.data), "Back Wall");

    b.data.resize(8 * MiB);
    EXPECT_EQ(LibraryReader::positionName(zeroGuid, b.data), std::nullopt);
}

// The peak memory a reading of these bytes adds (made before measuring).
int64_t peakAdded(const std::function<System::FileBytes()>& make, const std::function<void(System::FileBytes)>& read) {
    System::FileBytes bytes;
    return TestSupport::peakAddedInChild([&] { bytes = make(); }, [&] { read(std::move(bytes)); });
}

TEST(HostileVenueFile, MemoryStaysInProportionToTheFile) {
    constexpr size_t size = 32 * MiB;
    struct Case {
        const char* what;
        std::function<System::FileBytes()> make;
    } cases[] = {
        // An empty string every 6 bytes: tens of millions of strings.
        {"dense strings",
         [] {
             System::FileBytes bytes(size, 0);
             for (size_t i = 0; i + 6 <= size; i += 6) bytes[i] = 1;
             return bytes;
         }},
        // A look record every 16 bytes (u32 5, u32 1, count 2, "A", 0),
        // behind a venue file's magic.
        {"dense look records",
         [] {
             System::FileBytes bytes{0xAA, 0xAA, 0x09, 0x55};
             bytes.resize(64, 0);
             constexpr uint8_t record[] = {5, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 'A', 0, 0, 0};
             while (bytes.size() + 16 <= size) bytes.insert(bytes.end(), std::begin(record), std::end(record));
             return bytes;
         }},
    };
    for (const auto& c : cases) {
        const int64_t added = peakAdded(c.make, [](System::FileBytes bytes) {
            const VenueFile file(std::move(bytes));
            try {
                LibraryReader::readLooks(file.bytes, std::nullopt);
            } catch (const std::exception&) {
            }
            LibraryReader::readLookBankNames(file.bytes);
        });
        ASSERT_GE(added, 0) << c.what;
        // The bytes are already counted before the read; what the read adds
        // must stay within a few times their size.
        EXPECT_LE(added, int64_t{3 * size}) << c.what << ": " << added / MiB << " MiB";
    }
}

TEST(HostileProjectFolder, LargeFilesOfAnotherKindAreNotReadWhole) {
    // Forty links in recordable to one large file that is no settings file:
    // each is told by its frame, none is read whole.
    Fixture::TempFolder folder{"ostrel-hostile"};
    const std::filesystem::path project = folder.path() / "Show.ssproj";
    Fixture::writeProject(project, 10);
    const std::filesystem::path big = folder.path() / "big.bin";
    std::ofstream(big) << "not a settings file";
    std::filesystem::resize_file(big, 96 * MiB);
    for (int k = 0; k < 40; ++k)
        std::filesystem::create_symlink(big, project / "recordable" / ("link" + std::to_string(k) + ".dat"));

    bool colorsRead = false;
    const int64_t added = TestSupport::peakAddedInChild(
        [] {}, [&] { colorsRead = LibraryReader::read(project, 0).library.autoloopColors.has_value(); });
    ASSERT_GE(added, 0);
    EXPECT_LT(added, int64_t{16 * MiB});
    EXPECT_TRUE(LibraryReader::read(project, 0).library.autoloopColors.has_value());
}

}  // namespace
