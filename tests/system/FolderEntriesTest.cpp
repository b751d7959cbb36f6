/*
 * Fills a temporary folder with files and one subfolder, then compares the listing with the names
 * written and checks the errors for paths that cannot be listed.
 */
#include "system/FolderEntries.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <fstream>

namespace fs = std::filesystem;

namespace {

TEST(FolderEntries, ListsEveryNameWithoutTheDotEntriesAndFailsLikeTheSystem) {
    std::string pattern = (fs::temp_directory_path() / "ostrel-list-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    // Enough long names to need more than one buffer from the kernel.
    std::vector<std::string> expected{".hidden", "a.dat", "sub", "Ünïcode"};
    for (int k = 0; k < 600; ++k) expected.push_back(std::string(60, 'x') + std::to_string(k));
    for (const auto& name : expected) {
        if (name == "sub")
            fs::create_directory(folder / name);
        else
            std::ofstream(folder / name) << "x";
    }
    // Must not turn up in the result: the listing goes one level deep.
    fs::create_directory(folder / "sub" / "inner");

    std::error_code error;
    std::vector<std::string> names = System::folderEntryNames(folder, error);
    EXPECT_FALSE(error);
    // The system promises no order for folder entries, so both lists are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);

    for (const fs::path& bad : {folder / "missing", folder / "a.dat"}) {
        names = System::folderEntryNames(bad, error);
        EXPECT_TRUE(error) << bad;
        EXPECT_TRUE(names.empty());
    }
    // The error is the one left by the last turn of the loop, a.dat, so the order of the two paths
    // matters here.
    EXPECT_EQ(error, std::errc::not_a_directory);
    fs::remove_all(folder);
}

}  // namespace
