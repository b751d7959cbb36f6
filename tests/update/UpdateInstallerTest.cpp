/*
 * Exercises the installer's steps against real files: verifying a download, staging the app from
 * an image, swapping it in, clearing leftovers, and the marker files through which processes
 * signal each other. The fixture gives each test an isolated home with an installed version 1.0,
 * and the helpers build releases and bundles that match it, so a test has to spoil just the one
 * thing it is about. Refusals are compared by their full user-facing sentence, often followed by a
 * look at the Applications folder for remains. Checks that depend on file permissions run in an
 * unprivileged child, because root isn't held back by mode bits.
 */
#include "update/UpdateInstaller.h"

#include "update/AppBundle.h"
#include "update/UpdateMessages.h"
#include "update/Uuid.h"

#include "TestSupport.h"
#include "support/TestChild.h"

#include <archive_entry.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <functional>
#include <set>

namespace {

using namespace UpdateTest;
namespace fs = std::filesystem;
using std::chrono::system_clock;

// The digest and size are computed from the bytes themselves, so the release fits them until a
// test changes a field. The version must be parseable, because the result is dereferenced
// unchecked. Staging works without a signature; the tests of verifyFile pass one.
UpdateRelease releaseOf(std::span<const std::uint8_t> bytes, const std::string& version,
                        std::optional<std::string> signature = std::nullopt) {
    return UpdateRelease{*ReleaseVersion::parse(version),
                         sha256Hex(bytes),
                         static_cast<std::int64_t>(bytes.size()),
                         std::move(signature),
                         "https://example.com/u.tar",
                         std::nullopt,
                         std::nullopt,
                         std::nullopt};
}

// Writes the least that passes for an app here: an Info.plist with identity, version and team, and
// a script as the executable. The default team is the one the tests hand to stage, so another
// value makes a foreign app.
void makeApp(const Path& bundle, const std::string& version, const std::string& team = "TEAM1234") {
    writeInfoPlist(bundle, "app.ostrel.bridge", version, team);
    writeText(AppBundle::executable(bundle), "#!/bin/sh\n");
    fs::permissions(AppBundle::executable(bundle), fs::perms::owner_all);
}

// Splits the date into whole seconds and the nanoseconds left over: 1.5 s after the epoch becomes
// 1 and 500000000. The date must not lie before 1970, since the remainder would then be negative.
// UTIME_OMIT leaves the access time alone, and AT_SYMLINK_NOFOLLOW dates a link itself instead of
// its target.
void setModificationDate(const Path& path, system_clock::time_point date) {
    const auto since = date.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    const timespec times[2] = {
        {0, UTIME_OMIT},
        {seconds.count(), std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count()}};
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Turns an UpdateError into its sentence so that it can be compared. Other exceptions pass through
// and fail the test, and an operation that succeeds yields a text that equals no expected
// sentence.
std::string failureOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const UpdateError& error) {
        return error.what();
    }
    return "(no failure)";
}

// home must stay the first member: the paths below are initialised from its root, and it is
// destroyed after them.
struct UpdateInstallerTest : testing::Test {
    IsolatedHome home;
    Path apps = home.root() / "Applications";
    Path installed = apps / "Ostrel Bridge.app";
    Path image = home.root() / "update.tar";

    void SetUp() override { makeApp(installed, "1.0"); }

    // Lists hidden entries too, which matters because staged copies have names starting with a
    // dot. Comparing the whole set catches leftovers of any name.
    std::set<std::string> besideTheApp() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(apps)) names.insert(entry.path().filename().string());
        return names;
    }

    // The release is made from the same bytes that go into the image file, so size and digest
    // agree and the sentence returned comes from a later step, such as extraction or the identity
    // check.
    std::string stageFailure(const Bytes& bytes, const std::string& version = "1.2") {
        writeText(image, std::string(bytes.begin(), bytes.end()));
        return failureOf([&] { UpdateInstaller::stage(image, installed, releaseOf(bytes, version), "TEAM1234"); });
    }
};

TEST_F(UpdateInstallerTest, VerifiesSizeDigestAndSignatureInThatOrder) {
    const KeyPair key;
    const Bytes bytes = bytesOf("the image");
    writeText(image, "the image");
    const std::optional<std::string> testKey = key.publicKey();
    const UpdateRelease good = releaseOf(bytes, "2.0", key.sign(bytes));
    EXPECT_NO_THROW(UpdateInstaller::verifyFile(image, good, testKey));

    // A release that states no size is still accepted; its digest and signature are what remains
    // to be checked.
    UpdateRelease sizeless = good;
    sizeless.size.reset();
    EXPECT_NO_THROW(UpdateInstaller::verifyFile(image, sizeless, testKey));

    // "the image" has 9 bytes, so both the size of 10 and the digest are wrong here. Getting the
    // sentence about the size shows that it is compared first.
    UpdateRelease longer = good;
    longer.size = 10;
    longer.sha256 = std::string(64, '0');
    EXPECT_EQ(failureOf([&] { UpdateInstaller::verifyFile(image, longer, testKey); }), "The download is incomplete.");

    // The size fits again and the signature is still the good one, which leaves the digest as the
    // sole fault.
    UpdateRelease otherDigest = good;
    otherDigest.sha256 = std::string(64, '0');
    EXPECT_EQ(failureOf([&] { UpdateInstaller::verifyFile(image, otherDigest, testKey); }),
              "The download doesn’t match its checksum.");

    // No signature, no key to check with, and a genuine signature over other bytes all end in the
    // same sentence.
    UpdateRelease unsigned_ = good;
    unsigned_.signature.reset();
    const std::string notSigned = "The download isn’t signed with Ostrel’s update key.";
    EXPECT_EQ(failureOf([&] { UpdateInstaller::verifyFile(image, unsigned_, testKey); }), notSigned);
    EXPECT_EQ(failureOf([&] { UpdateInstaller::verifyFile(image, good, std::nullopt); }), notSigned);
    UpdateRelease otherSignature = good;
    otherSignature.signature = key.sign(bytesOf("another image"));
    EXPECT_EQ(failureOf([&] { UpdateInstaller::verifyFile(image, otherSignature, testKey); }), notSigned);

    // A file that can't be read is a system error, not an UpdateError, so callers have to handle
    // both kinds.
    EXPECT_THROW(UpdateInstaller::verifyFile(home.root() / "missing.tar", good, testKey), std::system_error);
}

TEST_F(UpdateInstallerTest, StagesTheAppBesideTheInstalledOne) {
    // The extra file and the link to /Applications sit beside the app in the image. They are
    // passed over, although an absolute link inside the app would refuse the whole image.
    const Bytes bytes =
        appImage("1.2.0").file("README.txt", "not part of the app").symlink("Applications", "/Applications").bytes();
    writeText(image, std::string(bytes.begin(), bytes.end()));
    // st_mtime counts whole seconds, so a copy made right now can appear up to a second older than
    // the clock says. The two seconds allow for that.
    const auto before = system_clock::now() - std::chrono::seconds(2);
    const Path staged = UpdateInstaller::stage(image, installed, releaseOf(bytes, "1.2"), "TEAM1234");

    EXPECT_EQ(staged.parent_path(), apps);
    EXPECT_TRUE(UpdateInstaller::isStagedCopy(staged, installed));
    // The image says 1.2.0 and the release 1.2; the two have to count as the same version, or
    // stage would refuse the image.
    EXPECT_EQ(AppBundle::version(staged), ReleaseVersion::parse("1.2"));
    EXPECT_EQ(fs::read_symlink(staged / "Contents/Resources/current"), "../MacOS/Ostrel Bridge");
    EXPECT_NE(fs::status(AppBundle::executable(staged)).permissions() & fs::perms::owner_exec, fs::perms::none);
    struct stat info {};
    // The copy carries the time of staging. removeLeftovers judges copies by this date, so an old
    // one could get a new copy deleted.
    stat(staged.c_str(), &info);
    EXPECT_GT(system_clock::from_time_t(info.st_mtime), before);
    EXPECT_EQ(besideTheApp(), (std::set<std::string>{"Ostrel Bridge.app", staged.filename().string()}));
}

TEST_F(UpdateInstallerTest, RefusesHostileImagesAndLeavesNothing) {
    const std::string unopenable = "The disk image couldn’t be opened.";
    const std::string app = "Ostrel Bridge.app/";
    std::string deepPath, longPath;
    // 2000 levels of "d/" make 4000 characters, or 4018 with the app's name in front, which is
    // below Linux's PATH_MAX of 4096, so the entry's name alone doesn't exceed that limit. The
    // long path has 20 parts of 251 characters with the slash, 5020 in all, while each part stays
    // under the usual limit of 255 for one name.
    for (int i = 0; i < 2000; ++i) deepPath += "d/";
    for (int i = 0; i < 20; ++i) longPath += std::string(250, 'n') + "/";
    struct Case {
        const char* fault;
        Bytes bytes;
        std::string sentence;
    };
    // Each image has one fault, mostly added to an otherwise good one. In "link through a link", d
    // points at Contents itself, so on disk d/../../.. climbs three levels from Contents, one more
    // than its text suggests. Rows with a sentence other than the unopenable one concern what the
    // image holds: no app, a foreign identity, another version or a broken bundle.
    const Case cases[] = {
        {"absolute path", appImage("1.2").file("/tmp/evil", "x").bytes(), unopenable},
        {"dot-dot", appImage("1.2").file(app + "Contents/../../evil", "x").bytes(), unopenable},
        {"hard link", appImage("1.2").hardlink(app + "Contents/hard", app + "Contents/Info.plist").bytes(), unopenable},
        {"fifo", appImage("1.2").special(app + "Contents/fifo", AE_IFIFO).bytes(), unopenable},
        {"character device", appImage("1.2").special(app + "Contents/null", AE_IFCHR).bytes(), unopenable},
        {"block device", appImage("1.2").special(app + "Contents/disk", AE_IFBLK).bytes(), unopenable},
        {"set-uid", appImage("1.2").file(app + "Contents/MacOS/tool", "x", 04755).bytes(), unopenable},
        {"set-gid", appImage("1.2").file(app + "Contents/MacOS/tool", "x", 02755).bytes(), unopenable},
        {"link out of the tree", appImage("1.2").symlink(app + "Contents/up", "../../..").bytes(), unopenable},
        {"absolute link", appImage("1.2").symlink(app + "Contents/passwd", "/etc/passwd").bytes(), unopenable},
        {"entry through a link",
         appImage("1.2").symlink(app + "Contents/l", "MacOS").file(app + "Contents/l/x", "x").bytes(), unopenable},
        {"link through a link",
         appImage("1.2").symlink(app + "Contents/d", ".").symlink(app + "Contents/e", "d/../../..").bytes(),
         unopenable},
        {"app is a file", TarBuilder().file("Ostrel Bridge.app", "x").bytes(), unopenable},
        {"duplicate file", appImage("1.2").file(app + "Contents/Info.plist", "again").bytes(), unopenable},
        {"a file where a folder must be", appImage("1.2").file(app + "Contents/Info.plist/x", "x").bytes(), unopenable},
        {"not an archive", bytesOf(std::string(2048, 'z')), unopenable},
        {"empty", Bytes(), unopenable},
        {"no app", TarBuilder().file("Other.app/Contents/Info.plist", "x").bytes(),
         "The disk image has no Ostrel Bridge."},
        {"another team", appImage("1.2", "OTHERTEAM").bytes(), "It isn’t signed with Ostrel’s Developer ID."},
        {"another app", appImage("1.2", "TEAM1234", "com.example.other").bytes(),
         "It isn’t signed with Ostrel’s Developer ID."},
        {"another version", appImage("1.3").bytes(), "The disk image holds another version than 1.2."},
        {"no executable",
         TarBuilder().file(app + "Contents/Info.plist", infoPlistText("app.ostrel.bridge", "1.2", "TEAM1234")).bytes(),
         "Its code signature isn’t valid (-1)."},
        {"deeper than any app", appImage("1.2").directory(app + deepPath).bytes(), unopenable},
        {"a path past PATH_MAX", appImage("1.2").file(app + longPath, "x").bytes(), unopenable},
        {"a link target past PATH_MAX", appImage("1.2").symlink(app + "Contents/far", longPath).bytes(), unopenable},
        {"unreadable Info.plist",
         TarBuilder()
             .file(app + "Contents/Info.plist", "garbage")
             .file(app + "Contents/MacOS/Ostrel Bridge", "x", 0755)
             .bytes(),
         "Its code signature isn’t valid (-3)."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stageFailure(c.bytes), c.sentence) << c.fault;
        // The cases share one Applications folder, so whatever a refused image had already
        // unpacked must be gone before the next case starts.
        EXPECT_EQ(besideTheApp(), std::set<std::string>{"Ostrel Bridge.app"}) << c.fault;
    }
}

// The disk itself refusing the copy is told in the system's words; full disks
// are in UpdaterDiskFullTest.
TEST_F(UpdateInstallerTest, ACopyTheFolderRefusesSaysWhyAndLeavesNothing) {
    const Bytes bytes = appImage("1.2").bytes();
    TestSupport::handOver(home.root());
    // Mode 0555 lets the folder be read but takes no new entries, so the staged copy can't be
    // created. Root would get past it, hence the unprivileged child.
    chmod(apps.c_str(), 0555);
    const std::string expected = "Ostrel Bridge couldn’t be copied beside the installed one: Permission denied.";
    // The child reports an empty string for the expected sentence and the actual sentence
    // otherwise, so a failure shows what was really said.
    EXPECT_EQ(TestSupport::runUnprivileged([&] {
                  const std::string sentence = stageFailure(bytes);
                  return sentence == expected ? "" : sentence;
              }),
              "");
    // Entries can't be deleted from a folder without write permission, so it is given back before
    // the temporary home is cleared away.
    chmod(apps.c_str(), 0755);
    EXPECT_EQ(besideTheApp(), std::set<std::string>{"Ostrel Bridge.app"});
}

TEST_F(UpdateInstallerTest, ExtractedModesAreNeverWritableByOthers) {
    const Bytes bytes = appImage("1.2")
                            .directory("Ostrel Bridge.app/Contents/Shared", 01777)
                            .file("Ostrel Bridge.app/Contents/Shared/open", "x", 0777)
                            .file("Ostrel Bridge.app/Contents/Shared/closed", "x", 0)
                            .bytes();
    writeText(image, std::string(bytes.begin(), bytes.end()));
    // With a umask of 0 the system strips nothing from the modes, so the values below are the
    // installer's own doing. The mask belongs to the whole process and is restored straight after
    // staging.
    const mode_t mask = umask(0);
    const Path staged = UpdateInstaller::stage(image, installed, releaseOf(bytes, "1.2"), "TEAM1234");
    umask(mask);
    const auto modeOf = [&](const std::string& relative) {
        struct stat info {};
        lstat((staged / relative).c_str(), &info);
        return info.st_mode & 07777;
    };
    // 01777 loses the sticky bit and the write bits of group and others, giving 0755, and 0777
    // becomes 0755 as well. Mode 0 stays 0: bits are taken away but none are added, so a staged
    // copy may hold files its owner can't read.
    EXPECT_EQ(modeOf("Contents/Shared"), 0755u);
    EXPECT_EQ(modeOf("Contents/Shared/open"), 0755u);
    EXPECT_EQ(modeOf("Contents/Shared/closed"), 0u);
}

TEST_F(UpdateInstallerTest, RechecksTheImageBytesAndItsSize) {
    const Bytes bytes = appImage("1.2").bytes();
    writeText(image, std::string(bytes.begin(), bytes.end()));
    UpdateRelease release = releaseOf(bytes, "1.2");
    // The file is intact and the release now names the digest of other bytes. stage has to compute
    // the digest itself instead of relying on an earlier verifyFile, as the file could have
    // changed in between.
    release.sha256 = sha256Hex(bytesOf("what was verified"));
    EXPECT_EQ(failureOf([&] { UpdateInstaller::stage(image, installed, release, "TEAM1234"); }),
              "The download doesn’t match its checksum.");

    // Growing the file by resizing puts it one byte over the limit without writing that much data.
    // Its digest no longer fits either, yet the sentence is the one for an unopenable image, so
    // the size limit is applied before the digest is compared.
    fs::resize_file(image, UpdaterConstants::maximumSize + 1);
    EXPECT_EQ(failureOf([&] { UpdateInstaller::stage(image, installed, releaseOf(bytes, "1.2"), "TEAM1234"); }),
              "The disk image couldn’t be opened.");
    EXPECT_EQ(besideTheApp(), std::set<std::string>{"Ostrel Bridge.app"});
}

TEST_F(UpdateInstallerTest, RunningTeamComesFromACheckedCopy) {
    EXPECT_EQ(UpdateInstaller::runningTeam(installed), "TEAM1234");

    const std::string notOurs = "This copy of Ostrel Bridge wasn’t built by Ostrel, so it can’t update itself.";
    // Three teams that can't be used: absent, empty, and one with a character other than letters
    // and digits. They share one sentence, as the app can't name a builder to hold updates to.
    for (const std::optional<std::string>& team :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("TEAM-1")}) {
        writeInfoPlist(installed, "app.ostrel.bridge", "1.0", team);
        EXPECT_EQ(failureOf([&] { UpdateInstaller::runningTeam(installed); }), notOurs);
    }
    writeInfoPlist(installed, "app.ostrel.bridge", "1.0", "TEAM1234");
    // The plist is valid again, so the link leading out of the bundle is what fails: the check
    // looks at the bundle's contents as well as its identity.
    fs::create_symlink("/etc", installed / "Contents" / "etc");
    EXPECT_EQ(failureOf([&] { UpdateInstaller::runningTeam(installed); }), "Its code signature isn’t valid (-2).");
    // The bundle still contains the bad link, but the sentence is about the team with a space in
    // it. The team is therefore examined before the contents.
    EXPECT_EQ(failureOf([&] { UpdateInstaller::check(installed, "TEAM 1234"); }),
              "The signature requirement couldn’t be read.");
}

TEST_F(UpdateInstallerTest, RecognisesStagedCopies) {
    const std::string uuid = Uuid::make();
    const Path staged = apps / (".Ostrel Bridge update " + uuid + ".app");
    fs::create_directories(home.root() / "elsewhere");
    // A second route to the Applications folder, for the cases where the same place is reached
    // under another path.
    fs::create_directory_symlink(apps, home.root() / "link");
    struct Case {
        Path candidate;
        Path app;
        bool staged;
    };
    // The staged paths are never created, so the answer rests on name and folder. The name needs
    // the leading dot, a well-formed UUID and the .app ending; a trailing slash does no harm, and
    // a UUID with version digit 1 counts too. Folders match by where they lead, so the route
    // through the link is accepted. The last two rows show that an app is not a staged copy of
    // itself, even when reached through the link.
    const Case cases[] = {
        {staged, installed, true},
        {apps / (".Ostrel Bridge update " + Uuid::make() + ".app/"), installed, true},
        {apps / (".Ostrel Bridge update " + std::string("6ba7b810-9dad-11d1-80b4-00c04fd430c8") + ".app"), installed,
         true},
        {home.root() / "link" / staged.filename(), installed, true},
        {home.root() / "elsewhere" / staged.filename(), installed, false},
        {apps / ".Ostrel Bridge update .app", installed, false},
        {apps / ".Ostrel Bridge update not-a-uuid.app", installed, false},
        {apps / ("Ostrel Bridge update " + uuid + ".app"), installed, false},
        {apps / (".Ostrel Bridge update " + uuid), installed, false},
        {staged, staged, false},
        {home.root() / "link" / staged.filename(), staged, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpdateInstaller::isStagedCopy(c.candidate, c.app), c.staged) << c.candidate << " beside " << c.app;
}

TEST_F(UpdateInstallerTest, RemovesOnlyOldLeftovers) {
    // The same instant dates the files and is passed to removeLeftovers, so ages are exact and
    // don't depend on how long the test takes.
    const auto now = system_clock::now();
    const Path freshCopy = apps / (".Ostrel Bridge update " + Uuid::make() + ".app");
    const Path oldCopy = apps / (".Ostrel Bridge update " + Uuid::make() + ".app");
    const Path oldOther = apps / "Other.app";
    const Path oldDownload = UpdateInstaller::cacheFolder() / Uuid::make();
    const Path freshDownload = UpdateInstaller::cacheFolder() / Uuid::make();
    const Path oldMarker = UpdateInstaller::startedMarker(4242);
    const Path dayOldCopy = apps / (".Ostrel Bridge update " + Uuid::make() + ".app");
    const Path justOverADayCopy = apps / (".Ostrel Bridge update " + Uuid::make() + ".app");
    for (const Path& folder : {freshCopy, oldCopy, oldOther, oldDownload, freshDownload, dayOldCopy, justOverADayCopy})
        makeApp(folder, "1.0");
    writeText(oldMarker, "");
    // The dates are set after the bundles are written, because creating entries in a folder renews
    // its modification date. freshDownload is left with the date it got just now.
    setModificationDate(freshCopy, now - std::chrono::hours(1));
    setModificationDate(dayOldCopy, now - std::chrono::hours(24));
    // The limit is one day, exclusive: a copy aged exactly 24 hours stays, and one a millisecond
    // older goes.
    setModificationDate(justOverADayCopy, now - std::chrono::hours(24) - std::chrono::milliseconds(1));
    for (const Path& old : {oldCopy, oldOther, oldDownload, oldMarker})
        setModificationDate(old, now - std::chrono::hours(48));

    UpdateInstaller::removeLeftovers(installed, now);
    EXPECT_TRUE(fs::exists(freshCopy));
    EXPECT_TRUE(fs::exists(dayOldCopy));
    EXPECT_FALSE(fs::exists(justOverADayCopy));
    EXPECT_FALSE(fs::exists(oldCopy));
    // Age alone isn't enough in the Applications folder. This app is 48 hours old but lacks a
    // staged copy's name, so it must survive.
    EXPECT_TRUE(fs::exists(oldOther));
    EXPECT_TRUE(fs::exists(installed));
    EXPECT_FALSE(fs::exists(oldDownload));
    EXPECT_TRUE(fs::exists(freshDownload));
    EXPECT_FALSE(fs::exists(oldMarker));
}

TEST_F(UpdateInstallerTest, SwapsInOneStepOrReportsWhy) {
    const Path staged = apps / (".Ostrel Bridge update " + Uuid::make() + ".app");
    makeApp(staged, "2.0");
    // The two bundles trade places, so the old version ends up under the staged name and a second
    // swap can bring it back.
    UpdateInstaller::swap(staged, installed);
    EXPECT_EQ(AppBundle::version(installed), ReleaseVersion::parse("2.0"));
    EXPECT_EQ(AppBundle::version(staged), ReleaseVersion::parse("1.0"));

    const Path missing = apps / (".Ostrel Bridge update " + Uuid::make() + ".app");
    EXPECT_EQ(failureOf([&] { UpdateInstaller::swap(missing, installed); }),
              "Ostrel Bridge couldn’t be replaced: No such file or directory.");
    // A failed swap must leave the installed app as it was.
    EXPECT_EQ(AppBundle::version(installed), ReleaseVersion::parse("2.0"));

    // A file of the copy that its owner can't read, as an archive may hand it
    // over: the swap and the swap back still go through.
    writeText(staged / "Contents/closed", "x");
    chmod((staged / "Contents/closed").c_str(), 0);
    TestSupport::handOver(home.root());
    // The child runs without root's rights, so the mode of 0 really does make the file unreadable.
    // It works on the same disk, and its two swaps cancel out, which is why the parent finds 2.0
    // installed again.
    EXPECT_EQ(TestSupport::runUnprivileged([&]() -> std::string {
                  UpdateInstaller::swap(staged, installed);
                  if (AppBundle::version(installed) != ReleaseVersion::parse("1.0")) return "not swapped";
                  UpdateInstaller::swap(staged, installed);
                  return {};
              }),
              "");
    EXPECT_EQ(AppBundle::version(installed), ReleaseVersion::parse("2.0"));

    // Another file system, when the machine has one at hand.
    struct stat here {};
    struct stat shm {};
    // Differing device numbers show that /dev/shm is another file system. Where it is the same
    // one, missing or not writable, this part is left out without failing.
    if (stat(apps.c_str(), &here) == 0 && stat("/dev/shm", &shm) == 0 && here.st_dev != shm.st_dev &&
        access("/dev/shm", W_OK) == 0) {
        // This bundle lies outside the temporary home, so nothing else would remove it; hence the
        // remove_all below.
        const Path foreign = fs::path("/dev/shm") / ("ostrel-update-" + Uuid::make());
        makeApp(foreign, "3.0");
        EXPECT_EQ(failureOf([&] { UpdateInstaller::swap(foreign, installed); }),
                  "Ostrel Bridge couldn’t be replaced: Invalid cross-device link.");
        fs::remove_all(foreign);
    }
}

TEST_F(UpdateInstallerTest, BlockerNamesTheFirstReason) {
    EXPECT_EQ(UpdateInstaller::installBlocker(installed, true), std::nullopt);
    EXPECT_EQ(UpdateInstaller::installBlocker(installed, false),
              "This copy of Ostrel Bridge wasn’t built by Ostrel, so it can’t update itself.");
    // The rest of the path is ordinary, and the app exists, so the AppTranslocation folder is what
    // brings up this sentence.
    const Path translocated = home.root() / "AppTranslocation" / "X" / "Ostrel Bridge.app";
    makeApp(translocated, "1.0");
    EXPECT_EQ(
        UpdateInstaller::installBlocker(translocated, true),
        "macOS runs this copy from a temporary place. Move Ostrel Bridge to Applications to update it from here.");
    // The parent folder doesn't exist, so there is nowhere to find out whether a swap would work;
    // that is reported as a blocker and not thrown.
    EXPECT_EQ(UpdateInstaller::installBlocker(home.root() / "missing" / "Ostrel Bridge.app", true),
              "The disk Ostrel Bridge is on can’t swap it in one step.");
    // Asking for a blocker must not leave anything behind in the Applications folder.
    EXPECT_EQ(besideTheApp(), std::set<std::string>{"Ostrel Bridge.app"});

    // Gives an empty string on a match and otherwise the blocker that was found, or "no blocker",
    // so that the child's answer explains a failure.
    const auto blockerIs = [](const Path& app, std::string_view expected) -> std::string {
        const std::optional<std::string> blocker = UpdateInstaller::installBlocker(app, true);
        return blocker == expected ? "" : blocker.value_or("no blocker");
    };
    // A folder this user can't change.
    TestSupport::handOver(home.root());
    chmod(apps.c_str(), 0555);
    EXPECT_EQ(TestSupport::runUnprivileged([&] { return blockerIs(installed, UpdateMessages::folderNotWritable); }),
              "");
    // Needed for what follows and for the clean-up of the temporary home, which has to delete
    // entries in this folder.
    chmod(apps.c_str(), 0755);
    // A disk mounted read-only (in a child with mounts of its own).
    const Path volume = home.root() / "Volume";
    fs::create_directories(volume);
    const std::string readOnly = TestSupport::runInChild(TestSupport::Child::ownMounts, [&]() -> std::string {
        // The volume is mounted writable first so that the app can be put on it, then remounted
        // read-only. The mount failures have texts of their own, so they can't be mistaken for a
        // wrong blocker.
        if (mount("tmpfs", volume.c_str(), "tmpfs", 0, "size=1m") != 0) return "no tmpfs";
        makeApp(volume / "Ostrel Bridge.app", "1.0");
        if (mount(nullptr, volume.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) return "no remount";
        return blockerIs(volume / "Ostrel Bridge.app", UpdateMessages::onDiskImage);
    });
    // Without the right to mount, only this last part is skipped; the checks above have already
    // run.
    if (readOnly == TestSupport::noMounts) GTEST_SKIP() << "read-only disk: needs root";
    EXPECT_EQ(readOnly, "");
}

TEST_F(UpdateInstallerTest, MarkersLiveInTheUsersCaches) {
    EXPECT_EQ(UpdateInstaller::readyFolder(), home.root() / "home/.cache/app.ostrel.bridge/UpdateReady");
    EXPECT_EQ(UpdateInstaller::cacheFolder(), home.root() / "home/.cache/app.ostrel.bridge/Updates");

    UpdateInstaller::markStarted(77);
    EXPECT_TRUE(fs::is_regular_file(UpdateInstaller::readyFolder() / "started-77"));

    int pauses = 0;
    // Takes the place of the real sleep, so the full wait of 50 pauses of 100 ms, five seconds in
    // all, costs the test no time.
    const auto countPauses = [&](std::chrono::milliseconds pause) {
        EXPECT_EQ(pause, std::chrono::milliseconds(100));
        ++pauses;
    };
    const std::string token = Uuid::make();
    EXPECT_FALSE(UpdateInstaller::helperStarted(token, countPauses));
    EXPECT_EQ(pauses, 50);
    // Once the marker for this token exists, helperStarted looks before it pauses and answers at
    // once, so the counter stays at 0.
    UpdateInstaller::markHelperReady(token);
    EXPECT_TRUE(fs::is_regular_file(UpdateInstaller::readyFolder() / ("helper-" + token)));
    pauses = 0;
    EXPECT_TRUE(UpdateInstaller::helperStarted(token, countPauses));
    EXPECT_EQ(pauses, 0);
}

TEST_F(UpdateInstallerTest, TouchSetsTheModificationDateToNow) {
    setModificationDate(installed, system_clock::now() - std::chrono::hours(48));
    UpdateInstaller::touch(installed);
    // Touching a path that doesn't exist must not throw; an exception here would fail the test.
    UpdateInstaller::touch(apps / "missing");
    struct stat info {};
    stat(installed.c_str(), &info);
    // The date was set 48 hours back, so anything within the last minute proves the change, with
    // room for a slow machine and for st_mtime's whole seconds.
    EXPECT_GT(system_clock::from_time_t(info.st_mtime), system_clock::now() - std::chrono::minutes(1));
}

}  // namespace
