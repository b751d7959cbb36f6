// The three-second check's question, whether SoundSwitch runs, asked of this
// machine's real process table while SoundSwitch is not running (the idle
// case: every process is looked at), beside the least work any answer needs:
// listing /proc and one stat per process; and beside the floor of its rule
// for any user's process, listing /proc and reading each process's name. The
// running copy's search, which looks only at the user's own processes, is
// timed beside the first limit.
#include "platform/SoundSwitchProcess.h"

#include "SideBySide.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Lists /proc and stats each process's folder.
std::size_t listAndStat() {
    std::size_t owned = 0;
    DIR* proc = ::opendir("/proc");
    if (!proc) std::abort();
    while (const dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        struct stat info {};
        const std::string folder = std::string("/proc/") + entry->d_name;
        if (::stat(folder.c_str(), &info) == 0 && info.st_uid == ::getuid()) ++owned;
    }
    ::closedir(proc);
    return owned;
}

// Lists /proc and reads each process's name from its comm file.
std::size_t listAndReadNames() {
    std::size_t named = 0;
    DIR* proc = ::opendir("/proc");
    if (!proc) std::abort();
    while (const dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        const std::string file = std::string("/proc/") + entry->d_name + "/comm";
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        char name[64];
        if (::read(fd, name, sizeof name) == 12 && std::string_view(name, 11) == "SoundSwitch") ++named;
        ::close(fd);
    }
    ::closedir(proc);
    return named;
}

void BM_SoundSwitchIsRunning(benchmark::State& state) {
    const Platform::ProcSoundSwitchProcesses processes;
    Bench::sideBySide(
        state, [&] { benchmark::DoNotOptimize(processes.soundSwitchIsRunning()); },
        [] { benchmark::DoNotOptimize(listAndStat()); });
}
BENCHMARK(BM_SoundSwitchIsRunning)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SoundSwitchIsRunningBesideNames(benchmark::State& state) {
    const Platform::ProcSoundSwitchProcesses processes;
    Bench::sideBySide(
        state, [&] { benchmark::DoNotOptimize(processes.soundSwitchIsRunning()); },
        [] { benchmark::DoNotOptimize(listAndReadNames()); });
}
BENCHMARK(BM_SoundSwitchIsRunningBesideNames)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_RunningSoundSwitch(benchmark::State& state) {
    const Platform::ProcSoundSwitchProcesses processes;
    Bench::sideBySide(
        state, [&] { benchmark::DoNotOptimize(processes.runningSoundSwitch()); },
        [] { benchmark::DoNotOptimize(listAndStat()); });
}
BENCHMARK(BM_RunningSoundSwitch)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
