/*
 * Checks SoundSwitch::activeProject() against a preferences object whose only variable answer is
 * the recorded path. Each case sets that path and then asks for the project, which is either an
 * absolute path or nullopt.
 */
#include "InstallerFixture.h"

#include "mappings/SoundSwitch.h"

namespace {

using namespace InstallerTesting;

// Answers from memory, so a case needs no real preferences. The scene index and the ignored
// devices are constantly absent.
class FixedPreferences : public Platform::SoundSwitchPreferences {
public:
    std::optional<std::string> path;
    std::optional<std::string> soundSwitchPath() const override { return path; }
    std::optional<std::int64_t> performanceSceneIndex() const override { return std::nullopt; }
    std::optional<std::vector<std::string>> ignoredMIDIDeviceList() const override { return std::nullopt; }
};

class SoundSwitchTest : public InstallerTest {
protected:
    FixedPreferences preferences;
};

TEST_F(SoundSwitchTest, TheActiveProjectIsTheRecordedAbsolutePath) {
    const std::string home = (root / "home").string();
    struct Case {
        std::optional<std::string> recorded;
        std::optional<fs::path> project;
    };
    const Case cases[] = {
        {"~/Music/SoundSwitch/My Show", home + "/Music/SoundSwitch/My Show"},
        {"~", home},
        {"~root/Show", "/root/Show"},
        {"/Volumes/Gone/Show", "/Volumes/Gone/Show"},  // not checked for existence
        {"~no-such-user-here/Show", std::nullopt},     // stays relative
        {"Music/Show", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},  // missing, or not a text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recorded.value_or("(none)"));
        // Assigned before the call and also when the case holds nullopt, otherwise the previous
        // case's path would still be there.
        preferences.path = c.recorded;
        EXPECT_EQ(SoundSwitch::activeProject(preferences), c.project);
    }
}

}  // namespace
