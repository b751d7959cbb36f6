// The setup assistant on the real model and this machine's services: a first
// start opens it, and its local-network step starts the real server, which
// advertises itself through the avahi-daemon of the test namespace.
#include "app/AppModel.h"
#include "platform/AvahiTestSupport.h"
#include "platform/Preferences.h"
#include "platform/SystemTestSupport.h"
#include "platform/TestTempFolder.h"
#include "support/TestApplication.h"
#include "ui/panel/OstrelBridgeApp.h"
#include "ui/setup/SetupWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <cstdlib>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using SetupView::Step;

// findChildren looks through the whole widget tree, and isVisible is false as soon as one ancestor
// is hidden, so a button on a hidden page is passed over. The title must match exactly: "Continue"
// doesn't find "Continue anyway". Null when nothing matches.
QPushButton* visibleButton(QWidget& window, const QString& title) {
    for (auto* button : window.findChildren<QPushButton*>()) {
        if (button->isVisible() && button->text() == title) return button;
    }
    return nullptr;
}

// Labels are found by object name; an empty text accepts whatever the label says.
QLabel* visibleLabel(QWidget& window, const QString& name, const QString& text = {}) {
    for (auto* label : window.findChildren<QLabel*>(name)) {
        if (label->isVisible() && (text.isEmpty() || label->text() == text)) return label;
    }
    return nullptr;
}

class SetupOnThisMachine : public ::testing::Test {
protected:
    // temp_ is declared last but is still built before this body runs, so its path can be used
    // here. The variables are set before the application and the model exist, so that what these
    // look up in the home folder lands in the temporary one.
    SetupOnThisMachine() {
        ::setenv("HOME", (temp_.path() / "home").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (temp_.path() / "home/.config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (temp_.path() / "home/.local/share").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (temp_.path() / "home/.cache").c_str(), 1);
        testApp<QApplication>();
        fs::create_directories(temp_.path() / "home/.config");
    }

    // SoundSwitch's preferences naming a project in the home folder's Music.
    void recordProject(const fs::path& project) {
        fs::create_directories(project);
        // The stream is a temporary: it is closed, and the file complete, when this statement
        // ends. It creates no folders, so it relies on the .config folder made by the constructor.
        // The path goes into the XML unescaped and so must hold no "&" or "<".
        std::ofstream(temp_.path() / "home/.config/com.soundswitch.SoundSwitch.plist")
            << R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict><key>SoundSwitchPath</key><string>)"
            << project.string() << "</string></dict></plist>\n";
    }

    TestTempFolder temp_{"setup-system"};
};

TEST_F(SetupOnThisMachine, OpensAtFirstLaunchAndItsLocalNetworkStepPutsTheMacOnTheNetwork) {
    OSTREL_REQUIRE_PEER(TestAvahi::running(), "avahi-daemon");
    recordProject(temp_.path() / "home/Music/Club Night.ssproj");

    OstrelBridgeApp bridge(std::make_unique<AppModel>(AppModelServices::live()), SetupServices::live());
    AppModelInterface& model = bridge.model();
    EXPECT_FALSE(model.serverStarted());  // a first start leaves the network alone
    bridge.start();
    auto& window = bridge.setupWindow();
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.step(), Step::welcome);
    EXPECT_TRUE(model.setupWindowOpen());

    visibleButton(window, "Get started")->click();
    ASSERT_TRUE(runUntil([&] { return window.step() == Step::soundSwitch; }));
    // The label is looked up again on each try, because the page may be rebuilt as the model
    // changes. The title is the project's file name without ".ssproj".
    ASSERT_TRUE(runUntil([&] { return visibleLabel(window, "title", "Project “Club Night”") != nullptr; }));
    QPushButton* next = visibleButton(window, "Continue");
    ASSERT_TRUE(next);
    // A disabled button ignores click(), which would otherwise only show as a timeout in the next
    // wait.
    ASSERT_TRUE(next->isEnabled());
    next->click();
    ASSERT_TRUE(runUntil([&] { return window.step() == Step::localNetwork; }));

    visibleButton(window, "Continue")->click();
    EXPECT_TRUE(model.serverStarted());
    EXPECT_EQ(window.step(), Step::localNetwork);  // the page stays and follows the server
    ASSERT_TRUE(runUntil([&] { return visibleLabel(window, "title", "Ostrel Pad can find this Mac") != nullptr; }))
        << model.server().error.value_or("no error");
    const std::string name = model.server().serviceName;
    // rfind from position 0 can match only at the start, so 0 means the prefix is there and npos
    // that it isn't. What follows the prefix is left open.
    EXPECT_EQ(name.rfind("Ostrel Bridge on ", 0), 0u);
    EXPECT_TRUE(visibleLabel(window, "detail", QString::fromStdString("On the local network as “" + name + "”")));

    window.close();
    EXPECT_FALSE(model.setupWindowOpen());
}

}  // namespace
