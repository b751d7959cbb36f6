/*
 * Exercises the autostart entry that starts the program at login: how a command line is quoted for
 * the Exec line, and how switching the item on and off creates and deletes the file. setEnabled
 * answers with an empty optional on success and an error text on failure, while enabled() goes by
 * what the entry on disk says. The file tests use a temporary folder of their own, which keeps
 * them away from the user's real autostart entries.
 */
#include "platform/LoginItem.h"
#include "platform/TestTempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

using Platform::XdgAutostartLoginItem;

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LoginItemTest, ExecQuotesWhatTheDesktopEntryRulesAskFor) {
    // Traced for /a\b: quoting turns the backslash into two, and the value's own escaping turns
    // those into four. A percent sign is doubled but needs no quotes, and an empty argument
    // becomes a pair of quotes so that it is not lost.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"/usr/bin/ostrel", "/usr/bin/ostrel"},
        {"/opt/Ostrel Bridge.app/Contents/MacOS/Ostrel Bridge",
         "\"/opt/Ostrel Bridge.app/Contents/MacOS/Ostrel Bridge\""},
        // Inside quotes ", `, $ and \ take a backslash; the value's own escaping then doubles every backslash.
        {"/a\"b", R"("/a\\"b")"},
        {"/a$b`c", R"("/a\\$b\\`c")"},
        {"/a\\b", R"("/a\\\\b")"},
        {"/100%", "/100%%"},
        {"/a\nb", "\"/a\\nb\""},
        {"", "\"\""},
    };
    for (const auto& [argument, exec] : cases)
        EXPECT_EQ(XdgAutostartLoginItem::execValue({argument}), exec) << argument;
    EXPECT_EQ(XdgAutostartLoginItem::execValue({"/bin/x", "--flag", "a b"}), "/bin/x --flag \"a b\"");
}

TEST(LoginItemTest, RegistersAndUnregistersTheAutostartEntry) {
    TestTempFolder folder("login-item");
    // The autostart folder does not exist yet, so enabling has to create it along with the entry.
    const auto entry = folder.path() / "autostart" / "app.ostrel.bridge.desktop";
    XdgAutostartLoginItem item(entry, "/opt/Ostrel Bridge.app/Contents/MacOS/Ostrel Bridge");
    EXPECT_FALSE(item.enabled());

    EXPECT_EQ(item.setEnabled(true), std::nullopt);
    EXPECT_TRUE(item.enabled());
    const std::string text = contents(entry);
    // A search from position 0 with rfind can match only at the very start, so the group header
    // must be the first line.
    EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
    EXPECT_NE(text.find("\nExec=\"/opt/Ostrel Bridge.app/Contents/MacOS/Ostrel Bridge\"\n"), std::string::npos);
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);

    EXPECT_EQ(item.setEnabled(false), std::nullopt);
    EXPECT_FALSE(item.enabled());
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_EQ(item.setEnabled(false), std::nullopt);  // already off
}

TEST(LoginItemTest, AnEntrySwitchedOffByTheDesktopIsNotEnabled) {
    TestTempFolder folder("login-item");
    const auto entry = folder.path() / "app.ostrel.bridge.desktop";
    // Apart from Hidden=true the entry is complete, so that key alone must decide the answer.
    std::ofstream(entry) << "[Desktop Entry]\nType=Application\nExec=x\nHidden=true\n";
    EXPECT_FALSE(XdgAutostartLoginItem(entry, "x").enabled());
}

TEST(LoginItemTest, AFailedRegistrationSaysWhy) {
    TestTempFolder folder("login-item");
    // A plain file in the folder's place blocks the entry whatever rights the test runs with.
    std::ofstream(folder.path() / "autostart") << "a file where the folder should be";
    XdgAutostartLoginItem item(folder.path() / "autostart" / "app.ostrel.bridge.desktop", "/bin/x");
    const auto error = item.setEnabled(true);
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->empty());
    EXPECT_FALSE(item.enabled());
}

}  // namespace
