// The peak memory of one plan of a large valid mappings file (23 and 233 MiB:
// 5000 mappings per device, as many devices as the size takes), beside its
// limit: reading the file whole, which any plan must. Then the same of an
// install (a plan and its write) and a restore of a file of 999 such devices
// (199 MiB), the most devices that leave room for one more. Each is measured
// in a child process of its own, as the peak it adds to that process; the
// file is made in another child, so that none of them starts with its memory.
#include "mappings/MappingInstaller.h"
#include "platform/SoundSwitchProcess.h"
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

    // Of about this many MiB, or of exactly `devices` devices when given.
    explicit LargeProject(std::uintmax_t mebibytes, std::uintmax_t devices = 0) {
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
            if (devices == 0) devices = (mebibytes << 20) / perDevice;
            for (std::uintmax_t i = 0; i < devices; ++i) {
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

void BM_InstallAndRestorePeakMemory(benchmark::State& state) {
    const LargeProject project(0, static_cast<std::uintmax_t>(state.range(0)));
    const MappingInstaller::Environment env{std::make_shared<Platform::ProcSoundSwitchProcesses>(),
                                            project.root / "Backups", [] { return std::chrono::system_clock::now(); }};
    // One device the file has and one it has not, as the plan above.
    const std::vector<std::string> devices{"Controller 7", "USB"};
    std::int64_t plan = 0, install = 0, restore = 0, read = 0;
    for (auto _ : state) {
        const std::filesystem::path before = MappingInstaller::makeBackup(project.folder, env);
        plan = TestSupport::peakAddedInChild(
            [] {}, [&] { benchmark::DoNotOptimize(MappingInstaller::plan(project.folder, devices)); });
        install = TestSupport::peakAddedInChild(
            [] {}, [&] { MappingInstaller::apply(MappingInstaller::plan(project.folder, devices), env); });
        restore = TestSupport::peakAddedInChild([] {}, [&] {
            for (const MappingInstaller::Backup& backup : MappingInstaller::listBackups(env)) {
                if (backup.url == before) MappingInstaller::restore(backup, project.folder, devices, env);
            }
        });
        read = TestSupport::peakAddedInChild(
            [] {}, [&] { benchmark::DoNotOptimize(System::readRegularFileBytes(project.mappings)); });
    }
    const double size = static_cast<double>(fs::file_size(project.mappings));
    state.counters["file_MiB"] = size / mebibyte;
    state.counters["read_MiB"] = static_cast<double>(read) / mebibyte;
    state.counters["plan_MiB"] = static_cast<double>(plan) / mebibyte;
    state.counters["install_MiB"] = static_cast<double>(install) / mebibyte;
    state.counters["restore_MiB"] = static_cast<double>(restore) / mebibyte;
    state.counters["install_per_file"] = static_cast<double>(install) / size;
    state.counters["restore_per_file"] = static_cast<double>(restore) / size;
}
BENCHMARK(BM_InstallAndRestorePeakMemory)->Arg(999)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
