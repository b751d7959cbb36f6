#include "system/FileDescriptor.h"
#include "system/RemoveTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A new folder of its own: a folder named after the pid could be one that an
// earlier run with the same pid left behind, too deep for fs::remove_all.
fs::path freshFolder() {
    std::string pattern = (fs::temp_directory_path() / "ostrel-remove-tree-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    return made ? fs::path(made) : fs::path();
}

// A chain of folders `depth` deep below `top`, built through descriptors
// because its paths grow past PATH_MAX; every level holds a file.
void makeChain(const fs::path& top, int depth) {
    ASSERT_EQ(::mkdir(top.c_str(), 0755), 0);
    System::FileDescriptor level(::open(top.c_str(), O_RDONLY | O_DIRECTORY));
    for (int i = 0; i < depth; ++i) {
        System::FileDescriptor(::openat(level.get(), "file", O_WRONLY | O_CREAT, 0644));
        ASSERT_EQ(::mkdirat(level.get(), "level-folder", 0755), 0);
        level = System::FileDescriptor(::openat(level.get(), "level-folder", O_RDONLY | O_DIRECTORY));
        ASSERT_TRUE(level);
    }
}

TEST(RemoveTree, RemovesTreesOfAnyDepthAndModeButNeverFollowsALink) {
    const fs::path folder = freshFolder();
    ASSERT_FALSE(folder.empty());
    const fs::path kept = folder / "kept";
    fs::create_directories(kept);
    std::ofstream(kept / "precious") << "x";

    // Deeper than PATH_MAX, and held to few descriptors while it goes.
    const fs::path deep = folder / "deep";
    makeChain(deep, 2000);
    // Closed folders and files: no permission bits at all, and a link out.
    const fs::path closed = folder / "closed";
    fs::create_directories(closed / "inner" / "more");
    std::ofstream(closed / "inner" / "more" / "file") << "x";
    fs::create_directory_symlink(kept, closed / "inner" / "link");
    ::chmod((closed / "inner" / "more" / "file").c_str(), 0);
    ::chmod((closed / "inner" / "more").c_str(), 0);
    ::chmod((closed / "inner").c_str(), 0555);
    const fs::path link = folder / "link";
    fs::create_directory_symlink(kept, link);

    rlimit limits{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limits), 0);
    const rlimit few{32, limits.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
    const std::error_code deepError = System::removeTree(deep);
    ::setrlimit(RLIMIT_NOFILE, &limits);
    EXPECT_FALSE(deepError) << deepError.message();

    for (const fs::path& path : {closed, link, folder / "never there"}) {
        SCOPED_TRACE(path);
        const std::error_code error = System::removeTree(path);
        EXPECT_FALSE(error) << error.message();
        EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(deep)));
    EXPECT_TRUE(fs::exists(kept / "precious"));
    // What a failure above left (deep or closed) is more than fs::remove_all can take.
    System::removeTree(folder);
}

}  // namespace
