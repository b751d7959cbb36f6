// Project files built to make the readers slow or greedy: the work and the
// memory of a read must stay in proportion to the file's size.
#include "sync/ProjectFixture.h"
#include "sync/StaticLooks.h"
#include "sync/VenueFile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The peak memory a reading of these bytes adds, measured in a child process
// (the parent's own peak would hide it): ru_maxrss after the read minus
// before it, in bytes.
int64_t peakAdded(const std::function<std::vector<uint8_t>()>& make,
                  const std::function<void(std::vector<uint8_t>)>& read) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::vector<uint8_t> bytes = make();
        rusage before{};
        ::getrusage(RUSAGE_SELF, &before);
        read(std::move(bytes));
        rusage after{};
        ::getrusage(RUSAGE_SELF, &after);
        const int64_t added = (int64_t{after.ru_maxrss} - before.ru_maxrss) * 1024;
        [[maybe_unused]] const auto written = ::write(pipeEnds[1], &added, sizeof added);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    int64_t added = -1;
    [[maybe_unused]] const auto got = ::read(pipeEnds[0], &added, sizeof added);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return added;
}

TEST(HostileVenueFile, MemoryStaysInProportionToTheFile) {
    constexpr size_t size = 32 * MiB;
    struct Case {
        const char* what;
        std::function<std::vector<uint8_t>()> make;
    } cases[] = {
        // An empty string every 6 bytes: tens of millions of strings.
        {"dense strings",
         [] {
             std::vector<uint8_t> bytes(size);
             for (size_t i = 0; i + 6 <= size; i += 6) bytes[i] = 1;
             return bytes;
         }},
        // A look record every 16 bytes, behind a venue file's magic.
        {"dense look records",
         [] {
             Bytes b;
             b.raw({0xAA, 0xAA, 0x09, 0x55}).zeros(60);
             while (b.data.size() + 16 <= size) b.raw({5, 0, 0, 0, 1, 0, 0, 0}).u32(2).u16('A').u16(0);
             return b.data;
         }},
    };
    for (const auto& c : cases) {
        const int64_t added = peakAdded(c.make, [](std::vector<uint8_t> bytes) {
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

}  // namespace
