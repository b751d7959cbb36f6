// The install step on the real model, with a stand-in SoundSwitch that runs
// while the page installs: the page's button closes it, the mappings are
// written for the routes the Connections step ticked, and it opens again.
#include "app/StandInSoundSwitch.h"
#include "support/TestApplication.h"
#include "ui/setup/SetupWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace {

using namespace AppModelTesting;
using SetupView::Step;

// The widgets need the widget application before the model's fixture makes a plainer one.
class WidgetApplication final : public ::testing::Environment {
public:
    void SetUp() override { testApp<QApplication>(); }
};
[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new WidgetApplication);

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

using SetupInstallSystemTest = StandInSoundSwitchTest;

TEST_F(SetupInstallSystemTest, CloseSoundSwitchAndInstallWritesTheTickedRoutesAndReopensIt) {
    const fs::path project = makeProject("Club");
    soundSwitch->path = project.string();

    AppModel::Services s = standInServices(STAND_IN_SOUNDSWITCH);
    model = std::make_unique<AppModel>(std::move(s));
    model->openSoundSwitch();
    ASSERT_TRUE(runUntil([&] { return launches().size() == 1; }));
    const pid_t first = launches().front();
    listRunning(first);
    model->refreshPlan();
    ASSERT_TRUE(model->soundSwitchRunning());

    SetupWindow window(*model, SetupServices{[] {
                                                 return std::make_unique<Platform::ContinuousWait>(
                                                     std::make_unique<QuickTimer>(), &Platform::continuousNow, nullptr);
                                             },
                                             root() / "home"});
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
