/*
 * Checks how MappingInstaller::activeProject() turns the recorded path into a project: a leading
 * tilde is expanded, and a path that is still relative afterwards gives none.
 */
#include "InstallerFixture.h"

namespace {

using namespace InstallerTesting;

class SoundSwitchQueriesTest : public InstallerTest {};

TEST_F(SoundSwitchQueriesTest, TheActiveProjectIsTheRecordedAbsolutePath) {
    const std::string home = (root / "home").string();
    struct Case {
        std::optional<std::string> recorded;
        std::optional<fs::path> project;
    };
    // A bare tilde stands for the fixture's home, but "~root" names a user, so it expands to that
    // user's own home directory, /root.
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
        preferences->path = c.recorded;
        EXPECT_EQ(MappingInstaller::activeProject(env()), c.project);
    }
}

}  // namespace
