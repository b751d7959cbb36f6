/*
 * Feeds malformed argument lists to the update helper's command-line entry point and expects the
 * return value 2 with no trace on disk. One well-formed list is the base: most refusals replace a
 * single element of it, and three more lists have the wrong length or order. The whole test runs
 * under an isolated home, so the folders examined at the end belong to it alone.
 */
#include "update/UpdateHelper.h"

#include "update/UpdateInstaller.h"
#include "update/Uuid.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace UpdateTest;
namespace fs = std::filesystem;

TEST(UpdateHelper, RefusedCommandLinesEndWithTwoAndWriteNothing) {
    const IsolatedHome home;
    const Path apps = home.root() / "Applications";
    const std::string installed = (apps / "Ostrel Bridge.app").string();
    const std::string staged = (apps / (".Ostrel Bridge update " + Uuid::make() + ".app")).string();
    const std::string token = Uuid::make();
    const std::vector<std::string> valid{
        "/x/Ostrel Bridge", "--update-helper", "4242", installed, staged, "1.0", "2.0", token};

    // element indexes the valid list, where 0 is the program path: 2 is the process id, 3 the
    // installed app, 4 the staged copy, 5 and 6 the versions, 7 the token.
    struct Case {
        const char* fault;
        std::size_t element;
        std::string value;
    };
    // 2147483648 is one more than a signed 32-bit integer holds.
    const Case cases[] = {
        {"process id 0", 2, "0"},
        {"process id 1", 2, "1"},
        {"negative process id", 2, "-42"},
        {"process id beyond 32 bits", 2, "2147483648"},
        {"process id with a space", 2, " 4242"},
        {"process id with a letter", 2, "42a"},
        {"empty process id", 2, ""},
        {"token not a UUID", 7, "not-a-uuid"},
        {"token with a path", 7, "../" + token.substr(3)},
        {"five-part from", 5, "1.0.0.0.0"},
        {"five-part to", 6, "2.0.0.0.0"},
        {"old not a staged name", 4, (apps / "Ostrel Bridge 1.0.app").string()},
        {"old in another folder", 4, (home.root() / fs::path(staged).filename()).string()},
        {"old equals installed", 3, staged},
        {"flag elsewhere", 1, "--verbose"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = valid;
        arguments[c.element] = c.value;
        EXPECT_EQ(UpdateHelper::runCommandLine(arguments), 2) << c.fault;
    }
    // shifted still has eight elements, so its length alone can't be what refuses it.
    std::vector<std::string> seven(valid.begin(), valid.end() - 1);
    std::vector<std::string> nine = valid;
    nine.push_back("extra");
    std::vector<std::string> shifted{
        "/x/Ostrel Bridge", "--verbose", "--update-helper", "4242", installed, staged, "1.0", "2.0"};
    for (const auto& arguments : {seven, nine, shifted}) EXPECT_EQ(UpdateHelper::runCommandLine(arguments), 2);

    EXPECT_FALSE(fs::exists(UpdateInstaller::readyFolder().parent_path()));
    EXPECT_FALSE(fs::exists(apps));
}

}  // namespace
