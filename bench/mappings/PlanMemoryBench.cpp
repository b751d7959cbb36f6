// The peak memory of one plan of a large valid mappings file (23 and 233 MiB:
// 5000 mappings per device, as many devices as the size takes), beside its
// limit: reading the file whole, which any plan must. Each is measured in a
// child process of its own, as the peak it adds to that process; the file is
// made in another child, so that none of them starts with its memory.
#include "mappings/MappingInstaller.h"
#include "support/ChildPeakMemory.h"

#include "system/FileContents.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

void inChild(const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        work();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
}

struct LargeProject {
    fs::path root = fs::temp_directory_path() / ("ostrel-plan-memory-bench-" + std::to_string(::getpid()));
    fs::path folder = root / "Show";
    fs::path mappings = folder / "recordable" / "3c8b2a1d7e4f5a6b9c0d1e2f3a4b5c6d.dat";

    explicit LargeProject(std::uintmax_t mebibytes) {
        fs::remove_all(root);
        fs::create_directories(folder / "recordable");
        inChild([&] {
            // One device of 5000 mappings: the installer's 311 over and over, at other addresses.
            const std::vector<MappingFile::Mapping> installed = MappingInstaller::ostrelPadMappings();
            MappingFile::Device device{"Controller", 1, {0, 0, 0, 0}, {}, 0};
            for (int i = 0; i < 5000; ++i) {
                MappingFile::Mapping mapping = installed[static_cast<std::size_t>(i) % installed.size()];
                mapping.address = {static_cast<std::uint8_t>(i & 1), static_cast<std::uint8_t>(i % 128),
                                   static_cast<std::uint8_t>(i / 128 % 16)};
                device.mappings.push_back(mapping);
            }
            MappingFile file;
            file.header = {0x01, 0x00, 0x01};
            file.devices.push_back(device);
            const std::uintmax_t perDevice = file.serialized().size();
            file.devices.clear();
            for (std::uintmax_t i = 0; i < (mebibytes << 20) / perDevice; ++i) {
                device.name = "Controller " + std::to_string(i);
                file.devices.push_back(device);
            }
            const std::vector<std::uint8_t> bytes = file.serialized();
            std::ofstream(mappings, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        });
    }
    ~LargeProject() { fs::remove_all(root); }
};

constexpr double mebibyte = 1 << 20;

void BM_PlanPeakMemory(benchmark::State& state) {
    const LargeProject project(static_cast<std::uintmax_t>(state.range(0)));
    std::int64_t plan = 0, read = 0;
    for (auto _ : state) {
        // One device the file has and one it has not.
        plan = TestSupport::peakAddedInChild(
            [] {},
            [&] {
                benchmark::DoNotOptimize(MappingInstaller::plan(project.folder, {"Controller 7", "USB"}));
            });
        read = TestSupport::peakAddedInChild(
            [] {}, [&] { benchmark::DoNotOptimize(System::readRegularFileBytes(project.mappings)); });
    }
    const double size = static_cast<double>(fs::file_size(project.mappings));
    state.counters["file_MiB"] = size / mebibyte;
    state.counters["plan_MiB"] = static_cast<double>(plan) / mebibyte;
    state.counters["read_MiB"] = static_cast<double>(read) / mebibyte;
    state.counters["plan_per_file"] = static_cast<double>(plan) / size;
}
BENCHMARK(BM_PlanPeakMemory)->Arg(23)->Arg(233)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
