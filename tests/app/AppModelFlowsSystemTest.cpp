// An install end to end: a real stand-in SoundSwitch program, started from its
// desktop entry, that ignores the request to quit for a while; the real process
// probe; a project in a temp folder. Only the half-second waits are shortened.
// The probe looks at a process table that lists only this test's stand-ins
// (links into /proc), so SoundSwitch stand-ins of other tests do not count.
#include "app/AppModelFixture.h"
#include "platform/SoundSwitchProcess.h"

#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace AppModelTesting;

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

class AppModelFlowsSystemTest : public AppModelTest {
protected:
    ~AppModelFlowsSystemTest() override {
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
};

TEST_F(AppModelFlowsSystemTest, InstallClosesSoundSwitchWritesAndReopensIt) {
    fs::create_directories(procRoot());
    fs::create_symlink("/proc/stat", procRoot() / "stat");
    const fs::path applications = root() / "home/.local/share/applications";
    fs::create_directories(applications);
    std::ofstream(applications / "com.soundswitch.SoundSwitch.desktop")
        << "[Desktop Entry]\nType=Application\nName=SoundSwitch\nExec=\"" << STAND_IN_SOUNDSWITCH << "\" %U\n";
    ::setenv("STAND_IN_RECORD", record().c_str(), 1);
    ::setenv("STAND_IN_DEAF_MS", "300", 1);
    const fs::path project = makeProject("Club");
    soundSwitch->path = project.string();
    const fs::path mappings = project / "recordable" / InstallerTesting::kMappingsName;
    const auto before = InstallerTesting::readBytes(mappings);

    AppModel::Services s = services();
    const auto processes = std::make_shared<Platform::ProcSoundSwitchProcesses>(procRoot(), ::getuid());
    s.soundSwitch.processes = processes;
    s.opener = std::make_unique<Platform::DesktopOpener>();
    s.timers = [] { return std::make_unique<QuickTimer>(); };
    model = std::make_unique<AppModel>(std::move(s));
    model->setDevices({"USB Pad"});

    model->openSoundSwitch();
    ASSERT_TRUE(runUntil([&] { return launches().size() == 1; }));
    const pid_t first = launches().front();
    fs::create_symlink("/proc/" + std::to_string(first), procRoot() / std::to_string(first));
    ASSERT_TRUE(processes->runningSoundSwitch());

    model->installNow(true);
    EXPECT_TRUE(model->restartingSoundSwitch());
    ASSERT_TRUE(runUntil([&] { return !model->busy(); }));

    EXPECT_EQ(model->message(), (AppModel::Message{"Installed for “USB Pad”. A backup was saved first.", false}));
    ASSERT_TRUE(runUntil([&] { return launches().size() == 2; }));
    EXPECT_NE(launches().back(), first);
    EXPECT_FALSE(model->restartingSoundSwitch());
    ASSERT_TRUE(model->plan());
    EXPECT_FALSE(model->plan()->needsWrite());
    ASSERT_EQ(model->plan()->devices.size(), 1U);
    EXPECT_EQ(model->plan()->devices[0].alreadyRight, 311);
    ASSERT_EQ(model->backups().size(), 1U);
    EXPECT_EQ(InstallerTesting::readBytes(model->backups()[0].url / "recordable" / InstallerTesting::kMappingsName),
              before);
}

}  // namespace
