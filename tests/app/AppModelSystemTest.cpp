#include "app/AppModel.h"
#include "platform/Preferences.h"
#include "platform/SystemTestSupport.h"
#include "platform/TestTempFolder.h"

#include <cstdlib>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The model on this machine's own services, with the user's folders in a temp folder.
class AppModelOnThisMachine : public ::testing::Test {
protected:
    AppModelOnThisMachine() {
        ::setenv("HOME", (temp_.path() / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (temp_.path() / "home/.config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (temp_.path() / "home/.local/share").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (temp_.path() / "home/.cache").c_str(), 1);
        testApp();
        fs::create_directories(temp_.path() / "home/.config");
    }

    TestTempFolder temp_{"appmodel-system"};
};

// The real server's thread runs and reports while the model goes: nothing of
// it may reach the model afterwards (run under AddressSanitizer to see it).
TEST_F(AppModelOnThisMachine, StartsItsServerAndGoesWhileItStillReports) {
    std::ofstream(Platform::Preferences::defaultFile()) << R"({"bridge.localNetworkAsked": true})";
    auto model = std::make_unique<AppModel>(AppModelServices::live());
    EXPECT_TRUE(model->serverStarted());
    EXPECT_EQ(model->project(), std::nullopt);
    // The server reports its listener back to the model's thread.
    EXPECT_TRUE(runUntil([&] { return model->server().port.has_value() || model->server().error.has_value(); }));

    model.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(fs::exists(temp_.path() / "home/.config/autostart"));  // nothing registered by itself
}

}  // namespace
