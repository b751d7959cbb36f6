// An update run on a disk that fills up: the cache folder, where the download
// goes, or the Applications folder, where the new version is copied beside the
// installed one, on a small disk of its own, out of space or out of inodes.
// The run says why in the system's words, leaves nothing behind, keeps the
// installed copy as it was, and goes through once space is freed.
//
// The small disks are tmpfs mounts in a mount namespace of this program's own,
// entered in main() before any thread exists, so that the updater's threads
// see them too. Without root there is none: the test skips, or fails under CI.

#include "platform/SystemTestSupport.h"

#include "UpdaterFixture.h"

#include <sched.h>
#include <sys/mount.h>

#include <map>

namespace {

using namespace UpdateTest;
using Kind = UpdaterInterface::Phase::Kind;

bool ownMounts = false;

// A tmpfs over a folder for the life of the object.
class SmallDisk {
public:
    SmallDisk(Path folder, const std::string& options) : folder_(std::move(folder)) {
        fs::create_directories(folder_);
        mounted_ = mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    // Space freed: room for the whole update.
    bool grow() const { return mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT, "size=16m,nr_inodes=1000") == 0; }

private:
    Path folder_;
    bool mounted_ = false;
};

// Every entry below a folder with what it holds: a file's bytes, a link's target.
std::map<std::string, std::string> contents(const Path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_symlink()) {
            entries[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            entries[name] = readText(entry.path());
        } else {
            entries[name] = "(folder)";
        }
    }
    return entries;
}

TEST_F(UpdaterFixture, ARunOnAFullDiskSaysWhyLeavesNothingAndGoesThroughOnceSpaceIsFreed) {
    OSTREL_REQUIRE_PEER(ownMounts, "a mount namespace of the test's own (root)");
    const Path cache = home.root() / "home" / ".cache";
    const std::string noSpace = "No space left on device";
    const std::string notCopied = "Ostrel Bridge couldn’t be copied beside the installed one: " + noSpace + ".";
    struct Case {
        const char* name;
        Path disk;
        std::string options;
        std::string sentence;
    };
    // Inodes of the cache disk: its root, "app.ostrel.bridge" and "Updates",
    // then the download's folder and its file. Of the Applications disk: its
    // root and the five of the installed copy, then two more, so that the copy
    // stops at its third entry.
    const Case cases[] = {
        {"cache out of space", cache, "size=256k", noSpace},
        {"cache without an inode for the download's folder", cache, "nr_inodes=3", noSpace},
        {"cache without an inode for the download", cache, "nr_inodes=4", noSpace},
        {"Applications out of space", apps, "size=256k", notCopied},
        {"Applications out of inodes", apps, "nr_inodes=8", notCopied},
    };
    // A file of a megabyte: more than either small disk holds.
    const Bytes image =
        appImage("2.0").file("Ostrel Bridge.app/Contents/Resources/data", std::string(1 << 20, 'x')).bytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(apps);
        const SmallDisk disk(c.disk, c.options);
        ASSERT_TRUE(disk.mounted());
        makeApp(installed, "1.0");
        const auto before = contents(apps);
        serveRelease("2.0", image);
        make();
        offer();
        lines.clear();
        helperCommand.reset();
        quits = 0;

        updater->update({});
        ASSERT_TRUE(waitFor([&] { return settled(); }));
        ASSERT_EQ(updater->phase().kind, Kind::failed);
        EXPECT_EQ(updater->phase().text, c.sentence);
        EXPECT_EQ(lines.back(), "The update failed: " + c.sentence);
        EXPECT_TRUE(cacheEntries().empty());
        EXPECT_EQ(contents(apps), before);
        EXPECT_FALSE(helperCommand.has_value());

        // "Try Again" once there is room.
        ASSERT_TRUE(disk.grow());
        updater->update({});
        ASSERT_TRUE(waitFor([&] { return quits > 0 || settled(); }));
        EXPECT_EQ(quits, 1) << updater->phase().text;
        EXPECT_EQ(AppBundle::readInfo(installed)->version, "2.0");
        EXPECT_TRUE(cacheEntries().empty());
        updater.reset();
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread exists: every thread made later shares these mounts.
    ownMounts = unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
