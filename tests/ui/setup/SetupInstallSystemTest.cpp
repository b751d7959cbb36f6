// The install step on the real model, with a stand-in SoundSwitch that runs
// while the page installs: the page's button closes it, the mappings are
// written for the routes the Connections step ticked, and it opens again.
#include "app/AppModelFixture.h"
#include "platform/SoundSwitchProcess.h"
#include "support/TestApplication.h"
#include "ui/setup/SetupWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <signal.h>
#include <unistd.h>

#include <fstream>

namespace {

using namespace AppModelTesting;
using SetupView::Step;

// The widgets need the widget application before the model's fixture makes a plainer one.
class WidgetApplication final : public ::testing::Environment {
public:
    void SetUp() override { testApp<QApplication>(); }
};
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new WidgetApplication);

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

QPushButton* visibleButton(QWidget& window, const QString& title) {
    for (auto* button : window.findChildren<QPushButton*>()) {
        if (button->isVisible() && button->text() == title) return button;
    }
    return nullptr;
}

QLabel* visibleLabel(QWidget& window, const QString& name) {
    for (auto* label : window.findChildren<QLabel*>(name)) {
        if (label->isVisible()) return label;
    }
    return nullptr;
}

class SetupInstallSystemTest : public AppModelTest {
protected:
    ~SetupInstallSystemTest() override {
        model.reset();
        for (const pid_t pid : launches()) ::kill(pid, SIGTERM);
    }

    fs::path procRoot() const { return root() / "proc"; }
    fs::path record() const { return root() / "launches.txt"; }

    std::vector<pid_t> launches() const {
        std::vector<pid_t> pids;
        std::ifstream in(record());
        for (pid_t pid = 0; in >> pid;) pids.push_back(pid);
        return pids;
    }
};

TEST_F(SetupInstallSystemTest, CloseSoundSwitchAndInstallWritesTheTickedRoutesAndReopensIt) {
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

    AppModel::Services s = services();
    const auto processes = std::make_shared<Platform::ProcSoundSwitchProcesses>(procRoot(), ::getuid());
    s.soundSwitch.processes = processes;
    s.opener = std::make_unique<Platform::DesktopOpener>();
    s.timers = [] { return std::make_unique<QuickTimer>(); };
    model = std::make_unique<AppModel>(std::move(s));
    model->openSoundSwitch();
    ASSERT_TRUE(runUntil([&] { return launches().size() == 1; }));
    const pid_t first = launches().front();
    fs::create_symlink("/proc/" + std::to_string(first), procRoot() / std::to_string(first));
    model->refreshPlan();
    ASSERT_TRUE(model->soundSwitchRunning());

    SetupWindow window(*model, SetupServices{[] { return std::make_unique<QuickTimer>(); }, root() / "home"});
    window.show();
    // A fresh setup: the Connections step ticks the iPad that was never plugged in.
    window.go(Step::routes);
    EXPECT_EQ(model->devices(), std::vector<std::string>{"iPad"});
    window.go(Step::install);

    QPushButton* install = visibleButton(window, "Close SoundSwitch and install");
    ASSERT_TRUE(install);
    install->click();
    ASSERT_TRUE(runUntil([&] { return visibleLabel(window, "resultText") != nullptr; }));
    EXPECT_EQ(visibleLabel(window, "resultText")->text(), "Installed for USB-C. A backup was saved first.");
    ASSERT_TRUE(runUntil([&] { return launches().size() == 2; }));
    EXPECT_NE(launches().back(), first);
    ASSERT_TRUE(model->plan());
    ASSERT_EQ(model->plan()->devices.size(), 1U);
    EXPECT_EQ(model->plan()->devices[0].name, "iPad");
    EXPECT_EQ(model->plan()->devices[0].alreadyRight, 311);
    ASSERT_TRUE(runUntil([&] { return visibleButton(window, "Continue") != nullptr; }));
    EXPECT_TRUE(visibleButton(window, "Continue")->isEnabled());
    window.close();
}

}  // namespace
