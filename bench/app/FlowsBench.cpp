// What an install and a restore cost the windows, and what planning a large
// mappings file leaves in the process, on the real model with the real
// installer and SoundSwitch closed.
//
// BM_InstallAndRestore/<project>: one install and one restore per iteration,
// while a 10 ms timer ticks on the main thread. The longest gap between two
// ticks during each flow is how long the windows stood still; beside it, the
// same timer's longest gap while the main thread only waits, for as long as
// the flow took (the limit: what the windows would see with no flow at all).
// Projects: 0, a small mappings file and 40 ".dat" links to one dense 256 MiB
// file in recordable; 1, a valid mappings file of about 220 MiB (999 devices).
//
// BM_TenReplans: ten plans of a 220 MiB file, one every 3 s as when
// SoundSwitch keeps touching it, by ticking another device name each time.
// Counters, in MiB: the file's size; the peak the plans added to what the
// process held after its first plan (its limit: three times the file) and
// what they left; the process's peak and resident memory. Run it alone
// (--benchmark_filter=TenReplans): what other benchmarks left in the process
// would count.
//
// Everything lives in a folder under TMPDIR; a backup of the links project
// can take 10 GiB where backups follow links.
#include "SideBySide.h"
#include "app/AppModel.h"
#include "app/MIDIFakes.h"
#include "mappings/MappingInstaller.h"
#include "support/ResidentMemory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const std::string mappingsName = "3c8b2a1d7e4f5a6b9c0d1e2f3a4b5c6d.dat";

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "flows-bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* const application = new QCoreApplication(argc, argv);
    return *application;
}

struct Quiet final : ModelServer, Platform::WakeNotifier, Platform::LoginItem, Platform::Opener {
    void setCallbacks(LogHandler, ChangeHandler) override {}
    void start() override {}
    void setStatus(const BridgeStatus&) override {}
    bool start(std::function<void()>) override { return false; }
    bool enabled() const override { return false; }
    std::optional<std::string> setEnabled(bool) override { return "no login items here"; }
    std::optional<fs::path> soundSwitchApplication() const override { return std::nullopt; }
    bool openAudioMIDISetup() override { return false; }
    bool openLocalNetworkSettings() override { return false; }
    bool revealFolder(const fs::path&) override { return false; }
    std::optional<std::string> openApplication(const fs::path&) override { return "not here"; }
};

struct OpenProject final : Platform::SoundSwitchPreferences {
    std::string path;
    std::optional<std::string> soundSwitchPath() const override { return path; }
    std::optional<std::int64_t> performanceSceneIndex() const override { return std::nullopt; }
    std::optional<std::vector<std::string>> ignoredMIDIDeviceList() const override {
        return std::vector<std::string>{};
    }
};

void writeFile(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A mappings file of `devices` devices of the user's own, each with Ostrel
// Pad's 311 mappings `copies` times over, and these with them installed.
std::vector<std::uint8_t> mappingsFile(int devices, int copies, const std::vector<std::string>& installed = {}) {
    const auto wanted = MappingInstaller::ostrelPadMappings();
    std::vector<MappingFile::Mapping> mappings;
    for (int i = 0; i < copies; ++i) mappings.insert(mappings.end(), wanted.begin(), wanted.end());
    MappingFile file;
    file.header = {0x01, 0x00, 0x01};
    for (int i = 0; i < devices; ++i)
        file.devices.push_back({"Controller " + std::to_string(i), 1, {0, 0, 0, 0}, mappings, 0});
    for (const auto& name : installed) file.devices.push_back({name, 1, {0, 0, 0, 0}, wanted, 0});
    return file.serialized();
}

// A model on the real installer, following one project, SoundSwitch closed.
class FlowsProject {
public:
    // The two of BM_InstallAndRestore; and the large file with the two names
    // that BM_TenReplans ticks installed, so that no plan holds a new file.
    enum class Project { links, largeMappings, largeInstalled };

    explicit FlowsProject(Project kind) {
        app();
        const char* tmp = std::getenv("TMPDIR");
        root_ = fs::path(tmp ? tmp : "/tmp") / ("ostrel-flows-bench-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        const fs::path recordable = root_ / "Show" / "recordable";
        if (kind == Project::links) {
            writeFile(recordable / mappingsName, mappingsFile(3, 1));
            std::vector<std::uint8_t> dense(256 << 20);
            std::mt19937_64 random(7);
            for (std::size_t i = 0; i + 8 <= dense.size(); i += 8) {
                const std::uint64_t word = random();
                std::copy_n(reinterpret_cast<const std::uint8_t*>(&word), 8, dense.begin() + i);
            }
            writeFile(root_ / "dense.bin", dense);
            for (int k = 0; k < 40; ++k)
                fs::create_symlink(root_ / "dense.bin", recordable / ("link" + std::to_string(k) + ".dat"));
        } else if (kind == Project::largeMappings) {
            writeFile(recordable / mappingsName, mappingsFile(999, 14));
        } else {
            writeFile(recordable / mappingsName, mappingsFile(998, 14, {"USB Pad", "Other Pad"}));
        }
        fileBytes_ = fs::file_size(recordable / mappingsName);

        AppModel::Services s;
        s.preferencesFile = root_ / "app.ostrel.bridge.json";
        auto preferences = std::make_shared<OpenProject>();
        preferences->path = (root_ / "Show").string();
        s.soundSwitch = {preferences, SoundSwitch::Services::live().processes};
        s.backupsRoot = root_ / "Backups";
        s.now = [] { return std::chrono::system_clock::now(); };
        s.server = std::make_unique<Quiet>();
        s.midi = midi_.services();
        s.timers = [] { return std::make_unique<Platform::QtTimer>(); };
        s.wake = std::make_unique<Quiet>();
        s.loginItem = std::make_unique<Quiet>();
        s.opener = std::make_unique<Quiet>();
        model_ = std::make_unique<AppModel>(std::move(s));
        tick("USB Pad");
    }
    ~FlowsProject() {
        model_.reset();
        fs::remove_all(root_);
    }

    AppModel& model() { return *model_; }
    std::uint64_t fileBytes() const { return fileBytes_; }

    // Ticks that one device name and waits for its plan.
    void tick(const std::string& device) {
        model_->setDevices({device});
        runUntil([&] {
            return model_->plan() && !model_->plan()->devices.empty() && model_->plan()->devices.front().name == device;
        });
    }

    // The longest gap, in ms, between two ticks of a 10 ms timer on the main
    // thread from `start` until `done`, and how long that took.
    struct Gap {
        double longestMs = 0;
        double elapsedMs = 0;
    };
    Gap longestGap(const std::function<void()>& start, const std::function<bool()>& done) {
        using Clock = std::chrono::steady_clock;
        Gap gap;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        Clock::time_point last = Clock::now();
        const Clock::time_point began = last;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            gap.longestMs = std::max(gap.longestMs, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        });
        timer.start(10ms);
        start();
        runUntil(done);
        QCoreApplication::processEvents();
        gap.elapsedMs = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
        // The ticks after the end count too: old builds do the whole flow before the first.
        const auto now = Clock::now();
        gap.longestMs = std::max(gap.longestMs, std::chrono::duration<double, std::milli>(now - last).count());
        return gap;
    }

    // The same timer while the main thread only waits for `ms`.
    Gap idleGap(double ms) {
        QElapsedTimer waited;
        waited.start();
        return longestGap([] {}, [&] { return static_cast<double>(waited.elapsed()) >= ms; });
    }

    static void runUntil(const std::function<bool()>& done) {
        while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    void removeBackups() { fs::remove_all(root_ / "Backups"); }

private:
    fs::path root_;
    std::uint64_t fileBytes_ = 0;
    FakeMIDISystem midi_;
    std::unique_ptr<AppModel> model_;
};

void BM_InstallAndRestore(benchmark::State& state) {
    FlowsProject bench(state.range(0) == 0 ? FlowsProject::Project::links : FlowsProject::Project::largeMappings);
    AppModel& model = bench.model();
    std::vector<double> install, restore, installIdle, restoreIdle;
    for (auto _ : state) {
        const auto installed = bench.longestGap([&] { model.installNow(true); }, [&] { return !model.busy(); });
        if (!model.message() || model.message()->isError) {
            state.SkipWithError(model.message() ? model.message()->text.c_str() : "no install");
            break;
        }
        const MappingInstaller::Backup backup = model.backups().front();
        const auto restored = bench.longestGap([&] { model.restoreNow(backup, true); }, [&] { return !model.busy(); });
        if (!model.message() || model.message()->isError) {
            state.SkipWithError(model.message() ? model.message()->text.c_str() : "no restore");
            break;
        }
        install.push_back(installed.longestMs);
        restore.push_back(restored.longestMs);
        installIdle.push_back(bench.idleGap(installed.elapsedMs).longestMs);
        restoreIdle.push_back(bench.idleGap(restored.elapsedMs).longestMs);
        state.SetIterationTime((installed.elapsedMs + restored.elapsedMs) / 1000);
        bench.removeBackups();
        FlowsProject::runUntil([&] { return model.plan() && model.plan()->needsWrite(); });
    }
    const auto report = [&](const char* name, const std::vector<double>& values) {
        if (values.empty()) return;
        state.counters[std::string(name) + "_min"] = *std::min_element(values.begin(), values.end());
        state.counters[std::string(name) + "_median"] = ::Bench::median(values);
        state.counters[std::string(name) + "_max"] = *std::max_element(values.begin(), values.end());
    };
    report("install_gap_ms", install);
    report("restore_gap_ms", restore);
    report("idle_gap_ms", installIdle);
    report("idle_gap_restore_ms", restoreIdle);
}
BENCHMARK(BM_InstallAndRestore)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

void BM_TenReplans(benchmark::State& state) {
    FlowsProject bench(FlowsProject::Project::largeInstalled);
    for (auto _ : state) {
        namespace Resident = TestSupport::ResidentMemory;
        const std::int64_t before = Resident::now();
        Resident::resetPeak();
        for (int i = 0; i < 10; ++i) {
            QElapsedTimer waited;
            waited.start();
            FlowsProject::runUntil([&] { return waited.elapsed() >= 3000; });
            bench.tick(i % 2 == 0 ? "Other Pad" : "USB Pad");
        }
        const double mib = 1 << 20;
        state.counters["file_MiB"] = static_cast<double>(bench.fileBytes()) / mib;
        state.counters["limit_peak_added_MiB"] = 3 * static_cast<double>(bench.fileBytes()) / mib;
        state.counters["peak_added_MiB"] = static_cast<double>(Resident::peak() - before) / mib;
        state.counters["left_MiB"] = static_cast<double>(Resident::now() - before) / mib;
        state.counters["peak_MiB"] = static_cast<double>(Resident::peak()) / mib;
        state.counters["resident_MiB"] = static_cast<double>(Resident::now()) / mib;
    }
}
BENCHMARK(BM_TenReplans)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
