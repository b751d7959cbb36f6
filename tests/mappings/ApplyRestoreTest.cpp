#include "InstallerFixture.h"

#include "mappings/InstallerError.h"
#include "support/ChildPeakMemory.h"

#include <sys/stat.h>

namespace {

using namespace InstallerTesting;

using MappingInstaller::apply;
using MappingInstaller::Backup;
using MappingInstaller::plan;
using MappingInstaller::restore;

mode_t permissions(const fs::path& file) {
    struct stat info {};
    ::stat(file.c_str(), &info);
    return info.st_mode & 07777;
}

template <typename Call>
InstallerError failure(Call&& call) {
    try {
        call();
    } catch (const InstallerError& error) {
        return error;
    }
    ADD_FAILURE() << "no InstallerError";
    return InstallerError::noProject();
}

Device mine(std::string name) { return device(std::move(name), {{{0, 60, 15}, control("TapBPM"), 1}}); }

class ApplyRestoreTest : public InstallerTest {
protected:
    std::vector<Backup> backups() const { return MappingInstaller::listBackups(env()); }
    bool noBackupsFolder() const { return !fs::exists(root / "backups"); }
};

TEST_F(ApplyRestoreTest, NothingHappensWhileSoundSwitchRuns) {
    const fs::path project = makeProject("Show", mappingsFile({mine("Ostrel Pad")}));
    const Bytes before = readBytes(mappingsOf(project));
    const MappingInstaller::Plan p = plan(project, {"Ostrel Pad"});
    const std::string running = "SoundSwitch is running. Quit it first: it rewrites these files while open.";

    // Running before: no backup, nothing written.
    processes->answers = {true};
    EXPECT_EQ(std::string(failure([&] { apply(p, env()); }).what()), running);
    EXPECT_TRUE(noBackupsFolder());

    // Opened while the backup was made: the backup stays, nothing written.
    processes->answers = {false, true};
    EXPECT_EQ(failure([&] { apply(p, env()); }).kind(), InstallerError::Kind::soundSwitchRunning);
    ASSERT_EQ(backups().size(), 1u);
    EXPECT_EQ(readBytes(backups()[0].url / "recordable" / kMappingsName), before);
    EXPECT_EQ(readBytes(mappingsOf(project)), before);
    EXPECT_EQ(names(project / "recordable").size(), 2u);

    // The same two checks guard a restore.
    const Backup backup = backups()[0];
    processes->answers = {true};
    EXPECT_EQ(std::string(failure([&] { restore(backup, project, {"Ostrel Pad"}, env()); }).what()), running);
    processes->answers = {false, true};
    EXPECT_EQ(failure([&] { restore(backup, project, {"Ostrel Pad"}, env()); }).kind(),
              InstallerError::Kind::soundSwitchRunning);
    EXPECT_EQ(backups().size(), 2u);
    EXPECT_EQ(readBytes(mappingsOf(project)), before);
}

TEST_F(ApplyRestoreTest, AnInstallReplacesTheFileAndKeepsItsPermissions) {
    const std::pair<mode_t, mode_t> modes[] = {{0600, 0600}, {0640, 0640}, {07755, 0755}};  // never set-id or sticky
    for (const auto& [old, mode] : modes) {
        SCOPED_TRACE(old);
        const fs::path project = makeProject("Show", mappingsFile({mine("Ostrel Pad"), installed("Other")}), old);
        const Bytes before = readBytes(mappingsOf(project));
        const MappingInstaller::Plan p = plan(project, {"Ostrel Pad"});

        const fs::path backup = apply(p, env());
        EXPECT_EQ(readBytes(backup / "recordable" / kMappingsName), before);
        EXPECT_EQ(readBytes(mappingsOf(project)), *p.newMappingData);
        EXPECT_EQ(permissions(mappingsOf(project)), mode);
        EXPECT_EQ(names(project / "recordable"),
                  (std::set<std::string>{kMappingsName, "f87a4dfc2a52298e7e4f71fa8a89395a.dat"}));  // no temporary file
        EXPECT_EQ(processes->calls, 2);
        processes->calls = 0;

        // Planned again, nothing needs writing; applying still backs up and verifies.
        const MappingInstaller::Plan again = plan(project, {"Ostrel Pad"});
        EXPECT_FALSE(again.needsWrite());
        EXPECT_NE(apply(again, env()), backup);
        processes->calls = 0;
        fs::remove_all(project);
    }
}

TEST_F(ApplyRestoreTest, AFailedWriteOrReadBackNamesTheBackup) {
    const fs::path project = makeProject("Show", mappingsFile({installed("Ostrel Pad")}));
    const MappingInstaller::Plan unchanged = plan(project, {"Ostrel Pad"});
    const MappingInstaller::Plan adding = plan(project, {"Ostrel Pad", "USB"});

    // Someone removed the device since the plan was made: the read-back fails.
    writeBytes(mappingsOf(project), mappingsFile({}).serialized());
    const InstallerError verify = failure([&] { apply(unchanged, env()); });
    ASSERT_TRUE(verify.backup());
    EXPECT_EQ(std::string(verify.what()), "The mappings file doesn't read back as expected. Restore the backup at " +
                                              verify.backup()->string() + ".");

    // A file where the recordable folder must be: the write itself fails.
    fs::remove_all(project / "recordable");
    writeBytes(project / "recordable", {});
    const InstallerError write = failure([&] { apply(adding, env()); });
    const std::string text = write.what();
    ASSERT_TRUE(write.backup());
    EXPECT_EQ(write.kind(), InstallerError::Kind::writeFailed);
    EXPECT_EQ(text.rfind("Write failed: ", 0), 0u) << text;
    EXPECT_NE(text.find("Not a directory"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with(". Restore the backup at " + write.backup()->string() + "."));
    EXPECT_TRUE(fs::is_directory(*write.backup()));
}

TEST_F(ApplyRestoreTest, APlanWithoutDevicesBacksUpAndWritesNothing) {
    const fs::path project = makeProject("Show", mappingsFile({mine("USB")}));
    const Bytes before = readBytes(mappingsOf(project));
    const MappingInstaller::Plan p = plan(project, {});
    ASSERT_TRUE(p.devices.empty());
    const fs::path backup = apply(p, env());
    EXPECT_EQ(readBytes(backup / "recordable" / kMappingsName), before);
    EXPECT_EQ(readBytes(mappingsOf(project)), before);
}

TEST_F(ApplyRestoreTest, AMappingsFileThatIsALinkStaysALink) {
    const fs::path project = makeProject("Show", mappingsFile({mine("Ostrel Pad")}));
    const fs::path target = project / "kept" / "mappings.bin";
    fs::create_directories(target.parent_path());
    fs::rename(mappingsOf(project), target);
    ::chmod(target.c_str(), 04755);
    const fs::path link = fs::path("..") / "kept" / "mappings.bin";
    fs::create_symlink(link, mappingsOf(project));
    const Bytes before = readBytes(target);

    const MappingInstaller::Plan p = plan(project, {"Ostrel Pad"});
    const fs::path backup = apply(p, env());
    // The backup holds the bytes, not a link that would dangle there.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(backup / "recordable" / kMappingsName)));
    EXPECT_EQ(readBytes(backup / "recordable" / kMappingsName), before);
    EXPECT_EQ(fs::read_symlink(mappingsOf(project)), link);
    EXPECT_EQ(readBytes(target), *p.newMappingData);
    EXPECT_EQ(permissions(target), 0755u);
    EXPECT_EQ(names(project / "kept"), std::set<std::string>{"mappings.bin"});

    // Restoring from the backup the error messages name works, through the link too.
    const Backup made = backups().at(0);
    ASSERT_EQ(made.url, backup);
    restore(made, project, {"Ostrel Pad"}, env());
    EXPECT_EQ(fs::read_symlink(mappingsOf(project)), link);
    EXPECT_EQ(readBytes(target), before);
}

// The backup alone takes a while on a large project: whatever took the
// mappings file's place since it was read (a sync client's newer file,
// another program's, a link to a file elsewhere) is left as it is.
TEST_F(ApplyRestoreTest, TheWriteGoesOnlyOverTheFileThatWasRead) {
    const fs::path notes = root / "notes.txt";
    const Bytes notesBytes = {'m', 'y', ' ', 'n', 'o', 't', 'e', 's'};
    const Bytes newer = mappingsFile({mine("USB"), mine("Newer")}).serialized();
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
        std::optional<Bytes> left;  // what the mappings file's name holds after
    };
    const Case cases[] = {
        {"replaced by a newer file",
         [&](const fs::path& file) {
             writeBytes(root / "newer.dat", newer);
             fs::rename(root / "newer.dat", file);
         },
         newer},
        {"rewritten in place", [&](const fs::path& file) { writeBytes(file, newer); }, newer},
        {"a link to a file elsewhere in its place",
         [&](const fs::path& file) {
             fs::remove(file);
             fs::create_symlink(notes, file);
         },
         notesBytes},
        {"removed", [&](const fs::path& file) { fs::remove(file); }, std::nullopt},
    };
    for (const Case& c : cases) {
        for (const bool restoring : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (restoring ? ", restoring" : ", installing"));
            fs::remove_all(root / "shows");
            fs::remove_all(root / "backups");
            writeBytes(notes, notesBytes);
            const fs::path project = makeProject("Show", mappingsFile({mine("USB")}));
            std::optional<MappingInstaller::Plan> planned;
            std::optional<Backup> saved;
            if (restoring) {
                MappingInstaller::makeBackup(project, env());
                saved = backups().at(0);
                writeBytes(mappingsOf(project), mappingsFile({installed("USB")}).serialized());
            } else {
                planned = plan(project, {"USB"});
            }
            // The second check of SoundSwitch comes right after the backup.
            processes->during = [&](int call) {
                if (call == 2) c.change(mappingsOf(project));
            };
            const InstallerError error = failure([&] {
                if (restoring)
                    restore(*saved, project, {"USB"}, env());
                else
                    apply(*planned, env());
            });
            processes->during = nullptr;
            processes->calls = 0;

            ASSERT_TRUE(error.backup());
            EXPECT_EQ(error.kind(), InstallerError::Kind::changedMeanwhile);
            EXPECT_EQ(std::string(error.what()),
                      std::string("The mappings file changed while ") +
                          (restoring ? "restoring. Nothing written: restore" : "installing. Nothing written: install") +
                          " again. The backup made first is at " + error.backup()->string() + ".");
            EXPECT_TRUE(fs::is_directory(*error.backup()));
            EXPECT_EQ(readBytes(notes), notesBytes);
            if (c.left) {
                EXPECT_EQ(readBytes(mappingsOf(project)), *c.left);
            } else {
                EXPECT_FALSE(fs::exists(fs::symlink_status(mappingsOf(project))));
            }
            for (const std::string& name : names(project / "recordable")) EXPECT_FALSE(name.ends_with(".tmp")) << name;
        }
    }
}

TEST_F(ApplyRestoreTest, RestorePutsBackTheRequestedRecordsOnly) {
    Device cleared = mine("Cleared");
    cleared.first = 0;
    cleared.mappings.clear();
    Device oldUsb = mine("USB");
    oldUsb.last = 7;
    // The project as backed up before the install …
    const fs::path project = makeProject("Show.proj", mappingsFile({oldUsb, cleared, mine("Kept")}), 0600);
    const fs::path backupFolder = MappingInstaller::makeBackup(project, env());
    // … and as it is now: installed records, a record of the user's, and changes to an unrequested one.
    writeBytes(mappingsOf(project), mappingsFile({installed("Ostrel Pad"), installed("USB"), installed("Cleared"),
                                                  mine("Hand made"), installed("Kept")})
                                        .serialized());
    const Backup saved = backups().at(0);
    ASSERT_EQ(saved.url, backupFolder);

    const fs::path fresh = restore(saved, project, {"Ostrel Pad", "USB", "Cleared", "Hand made", "Absent"}, env());
    EXPECT_NE(fresh, backupFolder);
    const MappingFile after(readBytes(mappingsOf(project)));
    // "Ostrel Pad": not in the backup and holding exactly the installed records → removed.
    // "USB", "Cleared": replaced whole by the saved records. "Hand made": the user's own → kept.
    // "Kept": not requested → untouched.
    EXPECT_EQ(after.serialized(), mappingsFile({oldUsb, cleared, mine("Hand made"), installed("Kept")}).serialized());
    EXPECT_EQ(permissions(mappingsOf(project)), 0600u);

    // A device that only the backup has is appended; a second identical restore writes nothing.
    writeBytes(mappingsOf(project), mappingsFile({installed("Kept")}).serialized());
    restore(saved, project, {"USB"}, env());
    EXPECT_EQ(MappingFile(readBytes(mappingsOf(project))).serialized(),
              mappingsFile({installed("Kept"), oldUsb}).serialized());
    const auto backupsBefore = backups().size();
    struct stat beforeStat {
    }, afterStat{};
    ::stat(mappingsOf(project).c_str(), &beforeStat);
    restore(saved, project, {"USB"}, env());
    ::stat(mappingsOf(project).c_str(), &afterStat);
    EXPECT_EQ(afterStat.st_ino, beforeStat.st_ino);  // not rewritten
    EXPECT_EQ(backups().size(), backupsBefore + 1);  // yet a fresh backup
}

// A file of more records than the reader takes could be neither read back
// nor restored: neither an install nor a restore writes one.
TEST_F(ApplyRestoreTest, NeverWritesMoreDevicesThanCanBeReadBack) {
    std::vector<Device> crowd;
    for (int i = 0; i < 998; ++i) crowd.push_back(mine("Controller " + std::to_string(i)));
    const auto with = [&](std::vector<Device> more) {
        std::vector<Device> all = crowd;
        all.insert(all.end(), more.begin(), more.end());
        return mappingsFile(std::move(all));
    };
    const fs::path project = makeProject("Show", with({mine("USB"), mine("Old")}));  // 1000, the most
    MappingInstaller::makeBackup(project, env());
    const Backup backup = backups().at(0);
    const Bytes full = readBytes(mappingsOf(project));
    const std::string tooMany =
        "The mappings file would hold 1001 devices, more than the 1000 Ostrel Bridge can read back. Nothing written.";

    const InstallerError refused = failure([&] { plan(project, {"USB", "Ostrel Pad"}); });
    EXPECT_EQ(refused.kind(), InstallerError::Kind::tooManyDevices);
    EXPECT_EQ(std::string(refused.what()), tooMany);
    EXPECT_EQ(readBytes(mappingsOf(project)), full);
    // Devices the file already holds are still installed.
    apply(plan(project, {"USB"}), env());
    EXPECT_EQ(MappingFile(readBytes(mappingsOf(project))).devices.size(), 1000u);

    // Now "Old" is gone and "Ostrel Pad" installed: putting "Old" back alone
    // is refused before any backup …
    writeBytes(mappingsOf(project), with({mine("USB"), installed("Ostrel Pad")}).serialized());
    const Bytes installedToo = readBytes(mappingsOf(project));
    const auto made = backups().size();
    EXPECT_EQ(std::string(failure([&] { restore(backup, project, {"Old"}, env()); }).what()), tooMany);
    EXPECT_EQ(readBytes(mappingsOf(project)), installedToo);
    EXPECT_EQ(backups().size(), made);
    // … and works together with taking "Ostrel Pad" out, as the file ends with 1000.
    restore(backup, project, {"Old", "Ostrel Pad"}, env());
    EXPECT_EQ(readBytes(mappingsOf(project)), with({mine("USB"), mine("Old")}).serialized());
}

TEST_F(ApplyRestoreTest, ARestoreReadsWholeOnlyTheFilesThatStartLikeAMappingsFile) {
    // Forty links to one large file of another kind, in the project and in
    // its backup: each is told by its first bytes, none is read whole.
    const fs::path project = makeProject("Show", mappingsFile({mine("USB")}));
    const fs::path big = root / "big.bin";
    std::ofstream(big) << "not a mappings file";
    fs::resize_file(big, 96u << 20);
    for (int k = 0; k < 40; ++k)
        fs::create_symlink(big, project / "recordable" / ("link" + std::to_string(k) + ".dat"));
    const Bytes before = readBytes(mappingsOf(project));
    MappingInstaller::makeBackup(project, env());
    const Backup backup = backups().at(0);
    writeBytes(mappingsOf(project), mappingsFile({installed("USB")}).serialized());

    const std::int64_t added = TestSupport::peakAddedInChild([] {}, [&] { restore(backup, project, {"USB"}, env()); });
    ASSERT_GE(added, 0);
    EXPECT_LT(added, std::int64_t{16} << 20);
    EXPECT_EQ(readBytes(mappingsOf(project)), before);
}

// A backup keeps links as links, and one relative to the project leads
// nowhere from the backup's place. It is not the backup's mappings file (that
// is copied as its bytes), so it does not stop a restore.
TEST_F(ApplyRestoreTest, LinksThatLeadNowhereFromTheBackupDoNotStopARestore) {
    const fs::path project = makeProject("Show", mappingsFile({mine("USB")}));
    writeBytes(project / "media.bin", {1, 2, 3});
    fs::create_symlink("../media.bin", project / "recordable" / "media.dat");
    const Bytes before = readBytes(mappingsOf(project));
    const fs::path backupFolder = MappingInstaller::makeBackup(project, env());
    ASSERT_TRUE(fs::is_symlink(backupFolder / "recordable" / "media.dat"));
    writeBytes(mappingsOf(project), mappingsFile({installed("USB")}).serialized());

    restore(backups().at(0), project, {"USB"}, env());
    EXPECT_EQ(readBytes(mappingsOf(project)), before);
}

TEST_F(ApplyRestoreTest, RestoreRefusesBeforeTouchingAnything) {
    const fs::path project = makeProject("Show", mappingsFile({mine("USB")}));
    const fs::path other = makeProject("Other", mappingsFile({mine("USB")}));
    MappingInstaller::makeBackup(other, env());
    const Backup foreign = backups().at(0);
    EXPECT_EQ(std::string(failure([&] { restore(foreign, project, {"USB"}, env()); }).what()),
              "Other 2025-03-14 21.05.09 is a backup of another project.");
    EXPECT_EQ(backups().size(), 1u);

    // A backup without a mappings file.
    const fs::path emptied = MappingInstaller::makeBackup(project, env());
    fs::remove(emptied / "recordable" / kMappingsName);
    const Backup own = backups().at(0);
    ASSERT_EQ(own.url, emptied);
    EXPECT_EQ(std::string(failure([&] { restore(own, project, {"USB"}, env()); }).what()),
              "Show 2025-03-14 21.05.09 holds no mappings file. Nothing written.");
    EXPECT_EQ(backups().size(), 2u);
}

// A backup is read where it lies: a backup folder, or a recordable folder in
// it, that is a link would have the restore take records from elsewhere.
TEST_F(ApplyRestoreTest, ABackupThatIsALinkIsNotRestored) {
    const fs::path project = makeProject("Show", mappingsFile({installed("USB")}));
    const Bytes before = readBytes(mappingsOf(project));
    // Elsewhere, a folder laid out like a backup of this project.
    const fs::path elsewhere = root / "elsewhere";
    writeBytes(elsewhere / "recordable" / kMappingsName, mappingsFile({mine("USB")}).serialized());
    const std::string path = project.string();
    writeBytes(elsewhere / "project.txt", Bytes(path.begin(), path.end()));
    const std::string name = "Show 2025-03-14 21.05.09";
    const fs::path folder = root / "backups" / name;
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string error;
    };
    const Case cases[] = {
        {"the backup folder",
         [&] {
             fs::create_directories(folder.parent_path());
             fs::create_directory_symlink(elsewhere, folder);
         },
         name + " can't be restored: it is a link, not a folder. Nothing written."},
        {"its recordable folder",
         [&] {
             fs::create_directories(folder);
             fs::copy_file(elsewhere / "project.txt", folder / "project.txt");
             fs::create_directory_symlink(elsewhere / "recordable", folder / "recordable");
         },
         name + " can't be restored: its recordable folder is a link. Nothing written."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root / "backups");
        c.make();
        const Backup linked = backups().at(0);
        ASSERT_TRUE(linked.belongs(project));
        const InstallerError error = failure([&] { restore(linked, project, {"USB"}, env()); });
        EXPECT_EQ(error.kind(), InstallerError::Kind::linkedBackup);
        EXPECT_EQ(std::string(error.what()), c.error);
        EXPECT_EQ(readBytes(mappingsOf(project)), before);
        EXPECT_EQ(backups().size(), 1u);  // not even a fresh backup
    }
}

// A project folder's name may end in white space: its backups belong to it,
// exactly, and restore.
TEST_F(ApplyRestoreTest, BackupsOfAFolderWhoseNameEndsInWhiteSpaceRestore) {
    const fs::path trimmed = makeProject("Show", mappingsFile({mine("Ostrel Pad")}));
    for (const std::string name : {"Show ", "Show\n"}) {
        SCOPED_TRACE("\"" + name + "\"");
        fs::remove_all(root / "backups");
        const fs::path project = makeProject(name, mappingsFile({mine("Ostrel Pad")}));
        const Bytes before = readBytes(mappingsOf(project));
        apply(plan(project, {"Ostrel Pad"}), env());
        ASSERT_NE(readBytes(mappingsOf(project)), before);

        const Backup made = backups().at(0);
        EXPECT_EQ(made.projectPath, project.string());
        EXPECT_TRUE(made.belongs(project));
        EXPECT_FALSE(made.belongs(trimmed));
        restore(made, project, {"Ostrel Pad"}, env());
        EXPECT_EQ(readBytes(mappingsOf(project)), before);
    }
}

TEST_F(ApplyRestoreTest, AnInstallAndARestoreOfALargeFileTakeAtMostThreeTimesItsSize) {
    const fs::path project = root / "shows" / "Large";
    writeBytes(mappingsOf(project), largeMappingsFile(64u << 20));
    const auto size = static_cast<std::int64_t>(fs::file_size(mappingsOf(project)));
    const std::int64_t limit = 3 * size + (std::int64_t{16} << 20);
    MappingInstaller::makeBackup(project, env());
    const Backup backup = backups().at(0);
    const auto ratio = [&](std::int64_t added) { return static_cast<double>(added) / static_cast<double>(size); };

    // One record changed and one added: the whole file is written and read back.
    const std::int64_t install =
        TestSupport::peakAddedInChild([] {}, [&] { apply(plan(project, {"USB", "Ostrel Pad"}), env()); });
    ASSERT_GE(install, 0);
    EXPECT_LE(install, limit) << ratio(install) << " times the file";
    EXPECT_NE(readBytes(mappingsOf(project)), readBytes(backup.url / "recordable" / kMappingsName));

    const std::int64_t restoring =
        TestSupport::peakAddedInChild([] {}, [&] { restore(backup, project, {"USB", "Ostrel Pad"}, env()); });
    ASSERT_GE(restoring, 0);
    EXPECT_LE(restoring, limit) << ratio(restoring) << " times the file";
    EXPECT_EQ(readBytes(mappingsOf(project)), readBytes(backup.url / "recordable" / kMappingsName));
}

}  // namespace
