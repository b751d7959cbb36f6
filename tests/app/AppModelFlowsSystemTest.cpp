// An install end to end: the real model closes a stand-in SoundSwitch that is
// slow to quit, writes the mappings of a project in a temp folder and opens it
// again.
#include "app/StandInSoundSwitch.h"

namespace {

using namespace AppModelTesting;

using AppModelFlowsSystemTest = StandInSoundSwitchTest;

TEST_F(AppModelFlowsSystemTest, InstallClosesSoundSwitchWritesAndReopensIt) {
    const fs::path project = makeProject("Club");
    soundSwitch->path = project.string();
    const fs::path mappings = project / "recordable" / InstallerTesting::kMappingsName;
    const auto before = InstallerTesting::readBytes(mappings);

    AppModel::Services s = standInServices(STAND_IN_SOUNDSWITCH);
    model = std::make_unique<AppModel>(std::move(s));
    model->setDevices({"USB Pad"});

    model->openSoundSwitch();
    ASSERT_TRUE(runUntil([&] { return launches().size() == 1; }));
    const pid_t first = launches().front();
    listRunning(first);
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
