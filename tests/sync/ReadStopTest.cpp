// Project readers stopped halfway through large crafted files: each long
// loop and each large file read checks its stop, so that a read ends soon
// after the stop is asked for, with ReadStopped, however long the rest of it
// would have taken.
#include "sync/PaletteSettings.h"
#include "sync/ProjectFixture.h"
#include "sync/ReadError.h"
#include "sync/ReadStop.h"
#include "sync/VenueFile.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <thread>

namespace {

using Fixture::Bytes;
constexpr size_t MiB = 1024 * 1024;

// The processor time a thread has used: unlike the wall clock, it does not
// grow while a loaded machine leaves the thread waiting for a processor, so
// it measures the read's work, not the machine's load.
std::chrono::nanoseconds threadTime(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

struct Timings {
    std::chrono::nanoseconds whole{};      // the read left to run to its end
    std::chrono::nanoseconds afterStop{};  // from the stop asked for to the end of the read
    bool endedByStop = false;
};

struct Read {
    std::function<void()> prepare;  // before each run, not timed
    std::function<void(const std::stop_token&)> run;
};

// Runs the read to its end (twice, the faster counts), then again with its
// stop asked for about a third of that time in. Both are the reading
// thread's processor time: the stopping thread reads the reader's clock as
// it asks for the stop. A loaded machine can wake the stopping thread late,
// after the read's last check or even its end: an attempt that ran to its
// end after more than half the read's work was done before the stop is
// tried again, as it says nothing about the read.
Timings stoppedPartWay(const Read& read) {
    const auto reading = [&](const std::stop_token& stop) {
        try {
            read.run(stop);
        } catch (const ReadError&) {
        }
    };
    clockid_t readerClock{};
    EXPECT_EQ(pthread_getcpuclockid(pthread_self(), &readerClock), 0);
    // Timed with a token that could stop but never does, so that the read
    // takes the same path (in pieces) as the one that is stopped.
    const std::stop_source never;
    Timings timings{std::chrono::nanoseconds::max()};
    for (int run = 0; run < 2; ++run) {
        if (read.prepare) read.prepare();
        const auto begun = threadTime(readerClock);
        reading(never.get_token());
        timings.whole = std::min(timings.whole, threadTime(readerClock) - begun);
    }
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (read.prepare) read.prepare();
        std::stop_source source;
        std::chrono::nanoseconds asked{};
        const auto begun = threadTime(readerClock);
        std::thread stopper([&] {
            std::this_thread::sleep_for(timings.whole / 3);
            asked = threadTime(readerClock);
            source.request_stop();
        });
        bool stopped = false;
        try {
            reading(source.get_token());
        } catch (const ReadStopped&) {
            stopped = true;
        }
        const auto ended = threadTime(readerClock);
        stopper.join();
        if (!stopped && asked - begun > timings.whole / 2) continue;
        timings.endedByStop = stopped;
        timings.afterStop = ended - asked;
        break;
    }
    return timings;
}

TEST(ReadStop, ALongReadOfACraftedProjectEndsSoonAfterItsStop) {
    constexpr size_t size = 64 * MiB;

    // A look record every 16 bytes: millions of records for the venue scan.
    Bytes looks;
    looks.raw({0xAA, 0xAA, 0x09, 0x55}).zeros(60);
    while (looks.size() + 16 <= size) looks.raw({5, 0, 0, 0, 1, 0, 0, 0}).u32(2).u16('A').u16(0);

    // An int value 9 followed by eight strings, over and over: no run of nine position GUIDs.
    Fixture::Palette nine;
    Bytes palette;
    palette.raw(Fixture::paletteFile(nine));
    palette.data.resize(palette.size() - 4 - 9 * 5);
    while (palette.size() + 64 <= 2 * size) {
        palette.tagInt(9);
        for (int k = 0; k < 8; ++k) palette.tagString("x");
    }

    // A recordable folder with a large file that looks like a settings file
    // at both ends, so that it is read whole.
    Fixture::TempFolder folder{"ostrel-stop"};
    const std::filesystem::path project = folder.path() / "Show.ssproj";
    std::vector<uint8_t> settings = Fixture::settingsFile({Fixture::entry("StrobeOverride", {1, 2, 3, 4})});
    settings.insert(settings.end() - 4, size, 0x5A);
    Fixture::write(project / "recordable/a.dat", settings);

    System::FileBytes venueFile;
    const struct Case {
        const char* what;
        Read read;
    } cases[] = {
        {"venue scan",
         {[&] { venueFile.assign(looks.data.begin(), looks.data.end()); },
          [&](const std::stop_token& stop) { VenueFile file(std::move(venueFile), stop); }}},
        {"palette search", {{}, [&](const std::stop_token& stop) { LibraryReader::readPalette(palette, stop); }}},
        {"settings files",
         {{}, [&](const std::stop_token& stop) { LibraryReader::readControlSettings(project, nullptr, stop); }}},
    };
    for (const Case& c : cases) {
        const Timings t = stoppedPartWay(c.read);
        EXPECT_TRUE(t.endedByStop) << c.what;
        // Well before the rest of the read (two thirds of it) would have been done.
        EXPECT_LT(t.afterStop, t.whole / 2) << c.what << ": " << t.afterStop.count() << " of " << t.whole.count();
    }
}

}  // namespace
