// Reading a full project (4 banks x 32 autoloops, two venues of 128 looks and
// 200 fixtures, the palette and both settings files) into a library, beside
// reading the same files' bytes alone, on each vector path of the venue file's
// scan that this processor can run: the one it picks by itself (named in the
// context as "vector path") and every lower one, forced.
#include "sync/LibraryReader.h"
#include "sync/LittleEndian.h"
#include "sync/RegularFile.h"

#include "sync/ProjectFixture.h"

#include "SideBySide.h"

#include <benchmark/benchmark.h>
#include <hwy/targets.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct Project {
    Fixture::TempFolder folder{"ostrel-bench"};
    std::filesystem::path path = folder.path() / "Bench.ssproj";
    std::vector<std::filesystem::path> files;

    Project() {
        Fixture::writeProject(path, 200);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
            if (entry.is_regular_file()) files.push_back(entry.path());
    }
};

const Project& project() {
    static const Project instance;
    return instance;
}

void readLibrary(benchmark::State& state) {
    const Project& p = project();
    for (auto _ : state) benchmark::DoNotOptimize(LibraryReader::read(p.path, 0));
}

void readBytesOnly(benchmark::State& state) {
    const Project& p = project();
    int64_t bytes = 0;
    for (auto _ : state) {
        for (const auto& file : p.files) {
            auto contents = RegularFile::read(file);
            bytes += static_cast<int64_t>(contents.size());
            benchmark::DoNotOptimize(contents);
        }
    }
    state.SetBytesProcessed(bytes);
}

// The limit: open and read the same files into one reused buffer.
int64_t readRaw(const std::vector<std::filesystem::path>& files, std::vector<uint8_t>& buffer) {
    int64_t total = 0;
    for (const auto& file : files) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) total += got;
        ::close(fd);
    }
    return total;
}

void readLibraryBesideRawRead(benchmark::State& state, int64_t vectorPath) {
    const Project& p = project();
    std::vector<uint8_t> buffer(1 << 20);
    hwy::SetSupportedTargetsForTest(vectorPath);
    Bench::sideBySide(
        state, [&] { benchmark::DoNotOptimize(LibraryReader::read(p.path, 0)); },
        [&] { benchmark::DoNotOptimize(readRaw(p.files, buffer)); });
    hwy::SetSupportedTargetsForTest(0);
}

[[maybe_unused]] const bool registered = [] {
    benchmark::AddCustomContext("vector path", LittleEndian::vectorPath());
    for (const int64_t path : hwy::SupportedAndGeneratedTargets())
        benchmark::RegisterBenchmark((std::string("readLibraryBesideRawRead/") + hwy::TargetName(path)).c_str(),
                                     readLibraryBesideRawRead, path)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace

BENCHMARK(readLibrary)->Unit(benchmark::kMicrosecond);
BENCHMARK(readBytesOnly)->Unit(benchmark::kMicrosecond);
