// What a project read pays for being able to end early when the server stops.
// The project: a full project read with the server's live stop token beside
// the same read with a token that can never stop. Reading a large file: in
// pieces of a few MiB with a stop check between them, beside one read of the
// whole file.
#include "sync/LibraryReader.h"
#include "sync/RegularFile.h"

#include "sync/ProjectFixture.h"

#include "SideBySide.h"

#include <benchmark/benchmark.h>

namespace {

struct Project {
    Fixture::TempFolder folder{"ostrel-bench"};
    std::filesystem::path path = folder.path() / "Bench.ssproj";
    std::filesystem::path large = folder.path() / "large.bin";

    Project() {
        Fixture::writeProject(path, 200);
        Fixture::write(large, std::vector<uint8_t>(64 * 1024 * 1024, 0x5A));
    }
};

const Project& project() {
    static const Project instance;
    return instance;
}

void readProjectWithALiveStopBesideNone(benchmark::State& state) {
    const Project& p = project();
    std::stop_source running;
    Bench::sideBySide(
        state, [&] { benchmark::DoNotOptimize(LibraryReader::read(p.path, 0, running.get_token())); },
        [&] { benchmark::DoNotOptimize(LibraryReader::read(p.path, 0)); });
}

void readLargeFileInPiecesBesideWhole(benchmark::State& state) {
    const Project& p = project();
    std::stop_source running;
    Bench::sideBySide(
        state, [&] { benchmark::DoNotOptimize(RegularFile::read(p.large, running.get_token())); },
        [&] { benchmark::DoNotOptimize(RegularFile::read(p.large)); });
}

}  // namespace

BENCHMARK(readProjectWithALiveStopBesideNone)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(readLargeFileInPiecesBesideWhole)->UseManualTime()->Unit(benchmark::kMillisecond);
