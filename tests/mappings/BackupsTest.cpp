/*
 * Checks how backups of a project's recordable folder are made, named, listed and matched to
 * projects. The tests build projects and backup folders below the fixture's root, call makeBackup
 * or listBackups, then compare the files on disk with what the source held. The fixture's clock
 * decides the names: a name is the project's name, a space and the time to the second, and
 * listBackups reads the date back out of it. Cases that depend on user rights or mounts run their
 * body through the TestSupport helpers, and that body reports by text, with an empty string for
 * success.
 */
#include "InstallerFixture.h"

#include "mappings/InstallerError.h"
#include "mappings/MappingInstallerFiles.h"

#include "support/TestChild.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

using namespace InstallerTesting;

using namespace std::chrono_literals;
using MappingInstaller::Backup;
using MappingInstaller::listBackups;
using MappingInstaller::makeBackup;

// Turns the outcome into text, so one comparison covers both results. An unexpected success gives
// "made", which can't match the failure prefix the callers look for. Exceptions of other types
// pass through and fail the test.
std::string backupError(const fs::path& project, const MappingInstaller::Environment& env) {
    try {
        makeBackup(project, env);
    } catch (const InstallerError& error) {
        return error.what();
    }
    return "made";
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Adds backup folders written by hand, so that listing can be tested with names and contents that
// makeBackup would not produce.
class BackupsTest : public InstallerTest {
protected:
    // A folder in the backups folder that looks like a backup.
    fs::path fakeBackup(const std::string& name, const std::optional<std::string>& projectTxt = std::nullopt) {
        const fs::path folder = root / "backups" / name;
        fs::create_directories(folder / "recordable");
        // With nullopt there is no project.txt at all, while "" creates an empty one. The listing
        // tells these two apart, so the tests need both.
        if (projectTxt) std::ofstream(folder / "project.txt") << *projectTxt;
        return folder;
    }
};

// A name that is already taken moves the new backup on by a second until a name is free: with the
// clock at 21.05.09 the three calls give .09, .10 and .11. The name may therefore run ahead of the
// clock, and the listed date follows the name.
TEST_F(BackupsTest, ThreeBackupsWithinOneSecondTakeTheNextFreeSeconds) {
    const fs::path project = makeProject("Club Night.proj", mappingsFile({installed("Ostrel Pad")}));
    fs::create_directories(project / "recordable" / "sub");
    std::ofstream(project / "recordable" / "sub" / "notes.txt") << "kept";

    const fs::path first = makeBackup(project, env());  // creates the backups folder
    const fs::path second = makeBackup(project, env());
    now += 300ms;  // still the same second
    const fs::path third = makeBackup(project, env());
    EXPECT_EQ(first, root / "backups" / "Club Night 2025-03-14 21.05.09");
    EXPECT_EQ(second, root / "backups" / "Club Night 2025-03-14 21.05.10");
    EXPECT_EQ(third, root / "backups" / "Club Night 2025-03-14 21.05.11");

    EXPECT_EQ(names(root / "backups").size(), 3u);  // no staging folder left
    // The last copy is compared because it was made under a name moved on twice, and its content
    // must not suffer from that.
    EXPECT_EQ(readBytes(third / "recordable" / kMappingsName), readBytes(mappingsOf(project)));
    EXPECT_EQ(readBytes(third / "recordable" / "sub" / "notes.txt"), bytesOf("kept"));
    EXPECT_EQ(readBytes(third / "project.txt"), bytesOf(project.string()));

    const std::vector<Backup> listed = listBackups(env());
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].url, third);
    EXPECT_EQ(listed[0].project, "Club Night");
    // The clock's fraction is dropped first, as names hold whole seconds. The third backup sits
    // two seconds past the clock: 09 + 2 = 11.
    EXPECT_EQ(listed[0].date, std::chrono::floor<std::chrono::seconds>(now) + 2s);
    EXPECT_EQ(listed[0].projectPath, project.string());
    EXPECT_EQ(listed[2].url, first);
}

// The clock stands at 21:05:09 UTC on 14 March, so five hours ahead is 02:05:09 on the 15th, and
// the date part of the name has to change too. Reading the name back must undo the same offset, or
// the listed date would be five hours off.
TEST_F(BackupsTest, NamesUseLocalTimeAndReadBackToTheSameInstant) {
    const fs::path project = makeProject("Show", mappingsFile({}));
    setTimeZone("XST-5");  // five hours ahead of UTC, whatever tzdata is installed
    EXPECT_EQ(makeBackup(project, env()).filename(), "Show 2025-03-15 02.05.09");
    EXPECT_EQ(listBackups(env()).at(0).date, std::chrono::floor<std::chrono::seconds>(now));
}

TEST_F(BackupsTest, AStandardisedProjectPathAndASafeName) {
    const fs::path project = makeProject("Show.v2.proj", mappingsFile({}));
    fs::create_directories(project.parent_path() / "x");
    // Adds a dot step, a detour through x and a trailing slash. x was created above so that the
    // path also resolves on disk. project.txt must still hold the plain path, because belongs
    // compares recorded paths later.
    const fs::path roundabout = project.parent_path() / "." / "x" / ".." / "Show.v2.proj" / "";
    const fs::path backup = makeBackup(roundabout, env());
    // Dropping the .proj ending must leave the earlier dot alone: "Show.v2.proj" becomes
    // "Show.v2", not "Show".
    EXPECT_EQ(backup.filename(), "Show.v2 2025-03-14 21.05.09");
    EXPECT_EQ(readBytes(backup / "project.txt"), bytesOf(project.string()));

    // The project name is exactly one path component, whatever the folder is called.
    using MappingInstaller::Files::projectName;
    // Paths without a usable last component fall back to "Project". "/shows/.." reduces to "/".
    // "..x" splits by the std::filesystem rules into the stem "." and the extension ".x", and "."
    // would name the backups folder itself. ".hidden" keeps its name because a leading dot alone
    // starts no extension.
    EXPECT_EQ(projectName("/"), "Project");
    EXPECT_EQ(projectName("/shows/.."), "Project");
    EXPECT_EQ(projectName("/shows/..x"), "Project");
    EXPECT_EQ(projectName("/shows/."), "shows");
    EXPECT_EQ(projectName("/shows/.hidden"), ".hidden");
}

// Two links are followed: recordable itself and the mappings file at its top. The others must
// arrive as links with unchanged target text, whether they lead to a file, a folder or nowhere.
// Copying what they point to could pull large media or whole folders into the backup.
TEST_F(BackupsTest, LinksAreCopiedAsLinksSaveTheMappingsFileAndALinkedRecordableIsFollowed) {
    const fs::path elsewhere = root / "elsewhere";
    const fs::path real = elsewhere / "recordable";
    const Bytes mappings = mappingsFile({installed("Ostrel Pad")}).serialized();
    writeBytes(elsewhere / "kept" / "mappings.bin", mappings);
    writeBytes(elsewhere / "media.bin", Bytes(1 << 20, 7));
    fs::create_directories(real / "sub");
    // The mappings file itself a link, leading out of recordable.
    fs::create_symlink("../kept/mappings.bin", real / kMappingsName);
    const std::pair<std::string, fs::path> links[] = {
        {"a.dat", elsewhere / "media.bin"},  // files of another kind, however large
        {"b.dat", "../media.bin"},
        {"media", elsewhere / "media.bin"},
        {"home-link", root / "home"},                 // a folder
        {"gone.dat", "nowhere.dat"},                  // dangling
        {"sub/copy.dat", "../../kept/mappings.bin"},  // a mappings file, but not at the top
    };
    for (const auto& [name, target] : links) fs::create_symlink(target, real / name);
    const fs::path project = root / "shows" / "Linked";
    fs::create_directories(project);
    fs::create_directory_symlink(real, project / "recordable");

    const fs::path copy = makeBackup(project, env()) / "recordable";
    // symlink_status does not follow links, so this fails if the backup merely holds a link to the
    // live recordable folder.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(copy)));
    for (const auto& [name, target] : links) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::is_symlink(fs::symlink_status(copy / name)));
        // Targets are compared as text. A relative one such as "../media.bin" leads somewhere else
        // when read from the backup's place, so comparing the contents behind it would not work.
        EXPECT_EQ(fs::read_symlink(copy / name), target);
    }
    // The mappings file as its bytes: the restore reads them back from here.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(copy / kMappingsName)));
    EXPECT_EQ(readBytes(copy / kMappingsName), mappings);
}

struct stat statOf(const fs::path& path) {
    // Starts zeroed, so a failed lstat gives zeros rather than random values. The check is an
    // EXPECT because ASSERT macros can't be used in a function that returns a value. lstat
    // describes a link itself, not its target.
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

// Covers what a plain copy by bytes would lose or wrongly keep: holes in a sparse file, two names
// for one inode, and the setuid, setgid and sticky bits.
TEST_F(BackupsTest, ABackupTakesTheSpaceItsSourceTakesAndNoSpecialBits) {
    const fs::path project = makeProject("Show", mappingsFile({}));
    const fs::path recordable = project / "recordable";
    // A 4 GiB file holding a few bytes in the middle.
    const fs::path sparse = recordable / "media" / "huge.bin";
    fs::create_directories(sparse.parent_path());
    {
        const int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        // Sets the length without writing data, so the file is almost entirely a hole. The off_t
        // matters: 4 << 30 would overflow an int.
        ASSERT_EQ(::ftruncate(fd, off_t{4} << 30), 0);
        ASSERT_EQ(::pwrite(fd, "middle", 6, off_t{1} << 30), 6);
        ::close(fd);
    }
    fs::create_hard_link(recordable / kMappingsName, recordable / "media" / "linked.dat");
    ::chmod((recordable / "f87a4dfc2a52298e7e4f71fa8a89395a.dat").c_str(), 06755);
    ::chmod((recordable / "media").c_str(), 01775);

    const fs::path copy = makeBackup(project, env()) / "recordable";
    const struct stat source = statOf(sparse), copied = statOf(copy / "media" / "huge.bin");
    EXPECT_EQ(copied.st_size, source.st_size);
    // The length alone can't show whether the holes survived, so allocated blocks are compared. On
    // Linux st_blocks counts 512-byte units, so the 64 extra allow 32 KiB for differences in
    // allocation. A copy with its holes filled in would need over eight million blocks.
    EXPECT_LE(copied.st_blocks, source.st_blocks + 64);
    std::ifstream in(copy / "media" / "huge.bin", std::ios::binary);
    in.seekg(std::streamoff{1} << 30);
    std::string middle(6, '\0');
    in.read(middle.data(), 6);
    EXPECT_EQ(middle, "middle");

    // The two names must share one inode in the copy as they do in the source, and the next check
    // wants that inode to be a new one. A hard link to the source would let later writes to the
    // project change the backup.
    EXPECT_EQ(statOf(copy / kMappingsName).st_ino, statOf(copy / "media" / "linked.dat").st_ino);
    EXPECT_NE(statOf(copy / kMappingsName).st_ino, statOf(recordable / kMappingsName).st_ino);
    // The mask 07777 takes in the special bits next to the permissions: 06755 must come out as
    // 0755, and the folder's 01775 as 0775.
    EXPECT_EQ(statOf(copy / "f87a4dfc2a52298e7e4f71fa8a89395a.dat").st_mode & 07777, 0755u);
    EXPECT_EQ(statOf(copy / "media").st_mode & 07777, 0775u);
}

// Where a user who is not root meets permission bits: a read-only folder in
// recordable is copied whole, and a read-only recordable is backed up before
// the write's own failure names that backup.
TEST_F(BackupsTest, ReadOnlyFoldersAreBackedUpWhole) {
    const fs::path project = makeProject("Show", mappingsFile({}));
    const fs::path recordable = project / "recordable";
    writeBytes(recordable / "locked" / "inner" / "file.bin", bytesOf("kept"));
    ::chmod((recordable / "locked" / "inner").c_str(), 0555);
    ::chmod((recordable / "locked").c_str(), 0555);
    // The plan is made before recordable loses its write permission, and it must need a write, as
    // otherwise apply would have no reason to fail below.
    const MappingInstaller::Plan adding = MappingInstaller::plan(project, {"Ostrel Pad"});
    ASSERT_TRUE(adding.needsWrite());
    ::chmod(recordable.c_str(), 0555);
    TestSupport::handOver(root);

    // Root passes over permission bits, so the body has to run as another user for the modes set
    // above to matter.
    const std::string outcome = TestSupport::runUnprivileged([&]() -> std::string {
        const fs::path backup = makeBackup(project, env());
        // A user who is not root can't create entries in a 0555 folder, so the copy can take on
        // that mode only after it has been filled. This line checks the content and the next one
        // the final mode.
        if (readBytes(backup / "recordable" / "locked" / "inner" / "file.bin") != bytesOf("kept"))
            return "the locked file was not copied";
        if ((statOf(backup / "recordable" / "locked").st_mode & 0777) != 0555) return "the folder's mode changed";
        try {
            MappingInstaller::apply(adding, env());
        } catch (const InstallerError& error) {
            const std::string text = error.what();
            // The failure must carry the path of a backup that really exists and holds the
            // mappings file, along with the system's own reason. The text is returned on a
            // mismatch so that the parent's check prints it.
            if (error.kind() != InstallerError::Kind::writeFailed || !error.backup() ||
                !fs::exists(*error.backup() / "recordable" / kMappingsName) ||
                text.find("Permission denied") == std::string::npos)
                return "apply: " + text;
            return {};
        }
        // Reached only when apply returns without throwing.
        return "apply wrote into a read-only folder";
    });
    EXPECT_EQ(outcome, "");
}

// Each failure must start with the same prefix and leave the backups folder without entries, so
// that no half-made copy can later be taken for a backup.
TEST_F(BackupsTest, AFailedBackupLeavesNothingBehind) {
    const std::string prefix = "Backup failed, nothing written: ";
    // A pipe cannot be copied: the copy fails halfway.
    const fs::path project = makeProject("Show", mappingsFile({}));
    ASSERT_EQ(::mkfifo((project / "recordable" / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(backupError(project, env()).substr(0, prefix.size()), prefix);
    EXPECT_TRUE(names(root / "backups").empty());

    // No recordable folder at all.
    fs::create_directories(root / "shows" / "Empty");
    EXPECT_EQ(backupError(root / "shows" / "Empty", env()).substr(0, prefix.size()), prefix);
    EXPECT_TRUE(names(root / "backups").empty());

    // A file where the backups folder must be.
    fs::remove(project / "recordable" / "pipe");
    // The pipe is gone, so the source can be copied again and the error can only come from the
    // destination. The folder must go too, before a file can take its name.
    fs::remove_all(root / "backups");
    writeBytes(root / "backups", {});
    const std::string error = backupError(project, env());
    EXPECT_EQ(error.substr(0, prefix.size()), prefix);
    EXPECT_NE(error.find("Not a directory"), std::string::npos) << error;

    // A full disk says so (a small disk of its own, in a child with mounts of its own).
    const fs::path small = root / "small";
    fs::create_directories(small);
    writeBytes(project / "recordable" / "media.bin", Bytes(1 << 20, 7));
    // The tmpfs is mounted in a child with its own mounts, so it doesn't show up in the rest of
    // the test run.
    const std::string full = TestSupport::runInChild(TestSupport::Child::ownMounts, [&]() -> std::string {
        if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0) return "no tmpfs";
        // Just the backups folder lies on the small disk. The project stays outside, and its 1 MiB
        // media file can't fit into 256 KiB, so the copy runs out of space partway.
        const MappingInstaller::Environment onSmall{processes, small / "Backups", [this] { return now; }};
        const std::string text = backupError(project, onSmall);
        // Returns the message itself when it isn't the expected one, so the failed comparison
        // shows what was said.
        if (!text.starts_with(prefix) || text.find("No space left on device") == std::string::npos) return text;
        return names(small / "Backups").empty() ? "" : "something was left";
    });
    if (full == TestSupport::noMounts) GTEST_SKIP() << "full disk: needs root";
    EXPECT_EQ(full, "");
}

// A folder is listed when it holds recordable and its name ends in a space and a valid time. That
// ending has 20 characters, so the project name in front needs at least one: "A" plus the ending
// makes 21. The folders are created out of date order, so the expected order can't come from
// creation.
TEST_F(BackupsTest, ListsOnlyCompleteBackupsNewestFirst) {
    fakeBackup("A 2025-03-14 21.05.09", "  /shows/A\n");  // the shortest name that is listed
    fakeBackup("Club Night 2025-03-15 08.00.00");
    fakeBackup("Club Night 2025-01-02 23.59.59", "");
    fakeBackup("Café 2025-03-14 21.05.10");
    fakeBackup(" 2025-03-14 21.05.09");                                     // 20 characters
    fakeBackup("Show 2025-03-14 21.05.09.partial");                         // staging
    fakeBackup("Show 2025-02-30 10.00.00");                                 // no such day
    fakeBackup("Show 2025-03-14 21:05:09");                                 // changed by hand
    fakeBackup("Show 2025-03-14 21.05.0٩");                                 // not ASCII digits
    fs::create_directories(root / "backups" / "Show 2025-03-14 21.05.09");  // no recordable
    writeBytes(root / "backups" / ".DS_Store", {1});

    const std::vector<Backup> listed = listBackups(env());
    std::vector<std::string> order;
    for (const Backup& b : listed) order.push_back(b.url.filename().string());
    // Sorting goes by date across projects: "Café" at 21.05.10 comes before "A" at 21.05.09, and
    // the two Club Night backups end up first and last.
    EXPECT_EQ(order, (std::vector<std::string>{"Club Night 2025-03-15 08.00.00", "Café 2025-03-14 21.05.10",
                                               "A 2025-03-14 21.05.09", "Club Night 2025-01-02 23.59.59"}));
    ASSERT_EQ(listed.size(), 4u);
    // No project.txt gives nullopt, while an empty file gives "" for the last entry. The
    // difference decides whether a backup may be matched by name.
    EXPECT_EQ(listed[0].projectPath, std::nullopt);
    EXPECT_EQ(listed[1].project, "Café");
    EXPECT_EQ(listed[2].project, "A");
    EXPECT_EQ(listed[2].projectPath, "  /shows/A\n");  // exactly as written
    EXPECT_EQ(listed[3].projectPath, "");

    fs::remove_all(root / "backups");
    // A missing backups folder, or a file in its place, means an empty list and not an error.
    EXPECT_TRUE(listBackups(env()).empty());  // never made
    writeBytes(root / "backups", {});
    EXPECT_TRUE(listBackups(env()).empty());  // a file
}

// When a path was recorded it alone decides, even if it is empty, so "" matches no project here.
// Without a record the project name is compared with exact case and without the .proj ending:
// "Club Night" matches, "club night.proj" doesn't.
TEST_F(BackupsTest, BelongsByRecordedPathElseByName) {
    const fs::path club = root / "shows" / "Club Night.proj";
    const fs::path otherClub = root / "other" / "Club Night.proj";
    struct Case {
        std::optional<std::string> projectTxt;
        fs::path project;
        bool belongs;
    };
    const Case cases[] = {
        {club.string(), club, true},
        {club.string(), root / "shows" / "x" / ".." / "Club Night.proj", true},  // standardised
        {club.string(), otherClub, false},                                       // same name, other place
        {"", club, false},                                                       // an empty record
        {std::nullopt, otherClub, true},                                         // by name
        {std::nullopt, root / "shows" / "Club Night", true},
        {std::nullopt, root / "shows" / "club night.proj", false},
        {std::nullopt, root / "shows" / "Club Night 2.proj", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.project.string() + " / " + c.projectTxt.value_or("(none)"));
        const fs::path folder = fakeBackup("Club Night 2025-03-14 21.05.09", c.projectTxt);
        const std::vector<Backup> listed = listBackups(env());
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].belongs(c.project), c.belongs);
        // The cases reuse one folder name, so each folder is removed before the next case. A
        // project.txt left behind would turn a case without a record into one with a record.
        fs::remove_all(folder);
    }
}

}  // namespace
