/*
 * Compares System::homeFolder with $HOME and with the user database, which the tests ask directly.
 * The fixture restores the variable, since it belongs to the whole process.
 */
#include "system/HomeFolder.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// Sets $HOME for one test and puts the old value back.
class HomeFolderTest : public ::testing::Test {
protected:
    HomeFolderTest() {
        // Copied at once, because a later setenv may invalidate the pointer from getenv. An unset
        // variable leaves saved_ empty, which differs from a variable set to "".
        if (const char* home = ::getenv("HOME")) saved_ = home;
    }
    ~HomeFolderTest() override {
        if (saved_)
            ::setenv("HOME", saved_->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    static std::optional<std::filesystem::path> fromDatabase() {
        const passwd* entry = ::getpwuid(::getuid());
        // The same demand as for $HOME: only an absolute path is a home folder.
        if (!entry || !entry->pw_dir || entry->pw_dir[0] != '/') return std::nullopt;
        return std::filesystem::path(entry->pw_dir);
    }

    std::optional<std::string> saved_;
};

TEST_F(HomeFolderTest, AnAbsoluteHomeVariableWinsAndAnythingElseFallsBackToTheUserDatabase) {
    ::setenv("HOME", "/somewhere/else", 1);
    EXPECT_EQ(System::homeFolder(), std::filesystem::path("/somewhere/else"));
    for (const char* unusable : {"", "relative/home"}) {
        ::setenv("HOME", unusable, 1);
        EXPECT_EQ(System::homeFolder(), fromDatabase()) << '"' << unusable << '"';
    }
    ::unsetenv("HOME");
    EXPECT_EQ(System::homeFolder(), fromDatabase());
}

TEST_F(HomeFolderTest, ANamedUserComesFromTheUserDatabaseOnly) {
    ::setenv("HOME", "/not/roots/home", 1);
    // $HOME holds a different path here, so an answer taken from it would not match root's entry.
    const passwd* root = ::getpwnam("root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(System::homeFolder("root"), std::filesystem::path(root->pw_dir));
    EXPECT_EQ(System::homeFolder("no-such-user-here"), std::nullopt);
}

}  // namespace
