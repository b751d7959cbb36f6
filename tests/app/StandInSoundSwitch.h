#pragma once
// The real model with a stand-in SoundSwitch program, started from its
// desktop entry, that ignores the request to quit for a while; the real
// process probe looks at a process table that lists only this test's
// stand-ins (links into /proc), so stand-ins of other tests do not count.
// Only the model's waits are shortened.
#include "app/AppModelFixture.h"
#include "platform/SoundSwitchProcess.h"

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace AppModelTesting {

// A real timer whose intervals pass 25 times faster.
class QuickTimer final : public Platform::Timer {
public:
    void start(std::chrono::milliseconds interval, bool repeating, std::function<void()> fire) override {
        timer_.start(interval / 25, repeating, std::move(fire));
    }
    void stop() override { timer_.stop(); }

private:
    Platform::QtTimer timer_;
};

class StandInSoundSwitchTest : public AppModelTest {
protected:
    ~StandInSoundSwitchTest() override {
        model.reset();
        for (const pid_t pid : launches()) ::kill(pid, SIGTERM);
    }

    fs::path procRoot() const { return root() / "proc"; }
    fs::path record() const { return root() / "launches.txt"; }

    // The pids of the stand-ins started so far.
    std::vector<pid_t> launches() const {
        std::vector<pid_t> pids;
        std::ifstream in(record());
        for (pid_t pid = 0; in >> pid;) pids.push_back(pid);
        return pids;
    }

    // Installs `program` as SoundSwitch (its desktop entry, an empty process
    // table) and gives the model's services that open it, find it running
    // and wait on quick timers.
    AppModel::Services standInServices(const fs::path& program) {
        fs::create_directories(procRoot());
        fs::create_symlink("/proc/stat", procRoot() / "stat");
        const fs::path applications = root() / "home/.local/share/applications";
        fs::create_directories(applications);
        std::ofstream(applications / "com.soundswitch.SoundSwitch.desktop")
            << "[Desktop Entry]\nType=Application\nName=SoundSwitch\nExec=\"" << program.string() << "\" %U\n";
        ::setenv("STAND_IN_RECORD", record().c_str(), 1);
        ::setenv("STAND_IN_DEAF_MS", "300", 1);

        AppModel::Services s = services();
        processes = std::make_shared<Platform::ProcSoundSwitchProcesses>(procRoot(), ::getuid());
        s.soundSwitch.processes = processes;
        s.opener = std::make_unique<Platform::DesktopOpener>();
        s.timers = [] { return std::make_unique<QuickTimer>(); };
        return s;
    }

    // Lists a started stand-in in the process table the probe reads.
    void listRunning(pid_t pid) const {
        fs::create_symlink("/proc/" + std::to_string(pid), procRoot() / std::to_string(pid));
    }

    std::shared_ptr<Platform::ProcSoundSwitchProcesses> processes;
};

}  // namespace AppModelTesting
