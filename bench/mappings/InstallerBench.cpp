// plan() and a full apply() (backup, write, read-back) on a project whose
// recordable folder holds a 20-device mappings file and 10 MB of other files,
// beside a plain recursive copy of that folder; and the backup of a project that
// also holds a 4 GiB sparse file, beside GNU cp keeping its holes, or forty
// links to a large file, beside cp -a. The project lives in the temp folder
// (TMPDIR): on a disk, apply()'s two fsyncs are a large part of its time.
#include "mappings/MappingInstaller.h"
#include "mappings/SoundSwitchName.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

namespace {

class NeverRunning : public Platform::SoundSwitchProcesses {
public:
    std::optional<Platform::RunningApplication> runningSoundSwitch() const override { return std::nullopt; }
    bool soundSwitchIsRunning() const override { return false; }
    bool terminate(const Platform::RunningApplication&) const override { return false; }
    bool hasEnded(const Platform::RunningApplication&) const override { return true; }
};

void writeFile(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct Project {
    fs::path root = fs::temp_directory_path() / ("ostrel-installer-bench-" + std::to_string(::getpid()));
    fs::path folder = root / "Show";
    fs::path mappings = folder / "recordable" / "3c8b2a1d7e4f5a6b9c0d1e2f3a4b5c6d.dat";
    std::vector<std::uint8_t> original;

    Project() {
        fs::remove_all(root);
        fs::create_directories(folder / "recordable" / "cache");
        // 20 devices: 19 with the installed mappings, one of the user's own.
        MappingFile file;
        file.header = {0x01, 0x00, 0x01};
        for (int i = 1; i < 20; ++i) {
            file.devices.push_back(
                {"Controller " + std::to_string(i), 1, {0, 0, 0, 0}, MappingInstaller::ostrelPadMappings(), 0});
        }
        file.devices.push_back(
            {"Ostrel Pad", 1, {0, 0, 0, 0}, {{{0, 60, 15}, std::string(SoundSwitchName::prefix) + "TapBPM", 1}}, 0});
        original = file.serialized();
        writeFile(mappings, original);
        // 10 MB of other files: ten of 1 MB, and a few small settings files.
        std::mt19937 random(7);
        for (int i = 0; i < 10; ++i) {
            std::vector<std::uint8_t> bytes(1 << 20);
            for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
            writeFile(folder / "recordable" / "cache" / ("blob" + std::to_string(i) + ".bin"), bytes);
        }
        for (int i = 0; i < 5; ++i)
            writeFile(folder / "recordable" / ("settings" + std::to_string(i) + ".dat"), {1, 2, 3});
    }
    ~Project() { fs::remove_all(root); }

    MappingInstaller::Environment env() const {
        return {std::make_shared<NeverRunning>(), root / "Backups", [] { return std::chrono::system_clock::now(); }};
    }
};

void BM_Plan(benchmark::State& state) {
    const Project project;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MappingInstaller::plan(project.folder, {"Ostrel Pad", "USB"}));
    }
}
BENCHMARK(BM_Plan)->Unit(benchmark::kMillisecond);

void BM_Apply(benchmark::State& state) {
    const Project project;
    const MappingInstaller::Environment env = project.env();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(env.backupsRoot);
        writeFile(project.mappings, project.original);
        const MappingInstaller::Plan plan = MappingInstaller::plan(project.folder, {"Ostrel Pad", "USB"});
        state.ResumeTiming();
        benchmark::DoNotOptimize(MappingInstaller::apply(plan, env));
    }
}
BENCHMARK(BM_Apply)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainRecursiveCopy(benchmark::State& state) {
    const Project project;
    const fs::path target = project.root / "copy";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(target);
        state.ResumeTiming();
        fs::copy(project.folder / "recordable", target, fs::copy_options::recursive);
    }
}
BENCHMARK(BM_PlainRecursiveCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

// The disk space a folder takes, links not followed.
double mebibytesOnDisk(const fs::path& folder) {
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat info {};
        if (::lstat(entry.path().c_str(), &info) == 0) bytes += static_cast<std::uintmax_t>(info.st_blocks) * 512;
    }
    return static_cast<double>(bytes) / (1 << 20);
}

// The backup alone: the copy that apply() adds the write and read-back to.
template <class ProjectKind>
void makeBackups(benchmark::State& state) {
    const ProjectKind project;
    const MappingInstaller::Environment env = project.env();
    fs::path backup;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(env.backupsRoot);
        state.ResumeTiming();
        backup = MappingInstaller::makeBackup(project.folder, env);
    }
    state.counters["backup_MiB"] = mebibytesOnDisk(backup);
}

void BM_MakeBackup(benchmark::State& state) { makeBackups<Project>(state); }
BENCHMARK(BM_MakeBackup)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same backup when recordable also holds a 4 GiB file that is nearly all
// hole, beside its limit: GNU cp keeping holes (cp -a --sparse=always).
struct SparseProject : Project {
    fs::path huge = folder / "recordable" / "cache" / "huge.bin";
    SparseProject() {
        std::ofstream(huge).close();
        fs::resize_file(huge, std::uintmax_t{4} << 30);
        std::ofstream(huge, std::ios::in | std::ios::out | std::ios::binary).seekp(1 << 30) << "middle";
    }
};

void BM_MakeBackupSparse(benchmark::State& state) { makeBackups<SparseProject>(state); }
BENCHMARK(BM_MakeBackupSparse)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SparseCopyWithCp(benchmark::State& state) {
    const SparseProject project;
    const fs::path target = project.root / "copy";
    const std::string command =
        "cp -a --sparse=always '" + (project.folder / "recordable").string() + "' '" + target.string() + "'";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(target);
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
    }
}
BENCHMARK(BM_SparseCopyWithCp)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same backup when recordable also holds forty ".dat" links to one dense
// 256 MiB file outside the project, beside its limit: the platform's recursive
// copy (cp -a), which copies a link as a link.
struct LinkedProject : Project {
    fs::path media = root / "media.bin";
    LinkedProject() {
        std::mt19937 random(11);
        std::vector<std::uint8_t> piece(1 << 20);
        std::ofstream out(media, std::ios::binary);
        for (int i = 0; i < 256; ++i) {
            for (auto& b : piece) b = static_cast<std::uint8_t>(random());
            out.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
        }
        for (int k = 0; k < 40; ++k)
            fs::create_symlink(media, folder / "recordable" / ("media" + std::to_string(k) + ".dat"));
    }
};

void BM_MakeBackupLinked(benchmark::State& state) { makeBackups<LinkedProject>(state); }
BENCHMARK(BM_MakeBackupLinked)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LinkedCopyWithCp(benchmark::State& state) {
    const LinkedProject project;
    const fs::path target = project.root / "copy";
    const std::string command = "cp -a '" + (project.folder / "recordable").string() + "' '" + target.string() + "'";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(target);
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
    }
    state.counters["backup_MiB"] = mebibytesOnDisk(target);
}
BENCHMARK(BM_LinkedCopyWithCp)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the two running checks of apply() cost on this machine's process table.
void BM_SoundSwitchIsRunning(benchmark::State& state) {
    const Platform::ProcSoundSwitchProcesses processes;
    for (auto _ : state) benchmark::DoNotOptimize(processes.soundSwitchIsRunning());
}
BENCHMARK(BM_SoundSwitchIsRunning)->Unit(benchmark::kMillisecond);

}  // namespace
