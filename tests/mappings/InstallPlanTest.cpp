/*
 * Checks what `plan` finds in a project folder and what new mappings file it would have written,
 * without installing anything. Most tests build a project in the fixture's temp folder, call
 * `plan` and compare the result with expected values, or parse the new data and compare it with
 * the file still on disk. Refusals go through `planError`, which turns the exception into its
 * message. Two tests limit the memory a plan may add, one follows the folder's stamp through a
 * series of changes, and the last two check the display texts and the list of wanted mappings.
 */
#include "InstallerFixture.h"

#include "mappings/InstallerError.h"
#include "support/ChildPeakMemory.h"

#include <algorithm>
#include <functional>

namespace {

using namespace InstallerTesting;

using MappingInstaller::plan;

// Returns the InstallerError message, or "planned" when nothing was refused. An exception of
// another type escapes and fails the test.
std::string planError(const fs::path& project, const std::vector<std::string>& devices = {"Ostrel Pad"}) {
    try {
        plan(project, devices);
    } catch (const InstallerError& error) {
        return error.what();
    }
    return "planned";
}

// Starts from a copy of the full wanted list, so a case spells out just how its device differs
// from it.
std::vector<Mapping> wantedWith(const std::function<void(std::vector<Mapping>&)>& change) {
    std::vector<Mapping> list = MappingInstaller::ostrelPadMappings();
    change(list);
    return list;
}

// In each row `changes` is the number of wanted pairs not yet in place plus the pairs to drop, 311
// - alreadyRight + dropped.size(). With note 0 bound elsewhere, that is 1 + 1 = 2.
struct DeviceCase {
    const char* what;
    std::vector<Device> records;
    std::vector<std::string> requested;
    // expected plan of the last requested name
    bool exists;
    std::int64_t currentCount, alreadyRight, changes;
    std::vector<std::string> dropped;
    bool needsWrite;
};

class InstallPlanTest : public InstallerTest {};

TEST_F(InstallPlanTest, ComparesEachRequestedDeviceWithTheWantedMappings) {
    const std::string cafeNfc = "Café", cafeNfd = "Cafe\xCC\x81";
    Device cleared = installed("Ostrel Pad");
    // This value is what marks a record as cleared; an empty mapping list alone would leave it a
    // normal device.
    cleared.first = 0;
    cleared.mappings.clear();
    const DeviceCase cases[] = {
        {"missing", {installed("Other")}, {"Ostrel Pad"}, false, 0, 0, 311, {}, true},
        {"exactly right", {installed("Ostrel Pad")}, {"Ostrel Pad"}, true, 311, 311, 0, {}, false},
        {"same pairs, other order and flags",
         {device("Ostrel Pad", wantedWith([](auto& l) {
                     // A pair is an address with its control, so a new order or flag counts as no
                     // change. The records still differ from the wanted ones, which is why a write
                     // is expected with `changes` at 0.
                     std::reverse(l.begin(), l.end());
                     l[5].flag ^= 1;
                 }))},
         {"Ostrel Pad"},
         true,
         311,
         311,
         0,
         {},
         true},
        {"extra mappings, dropped in address order",
         {device("Ostrel Pad", wantedWith([](auto& l) {
                     // Added with the CC first, but expected with the note first: dropped mappings
                     // are listed by address, and type 0 sorts before type 1.
                     l.push_back({{1, 20, 15}, control("Blackout"), 0});
                     l.push_back({{0, 60, 15}, control("TapBPM"), 1});
                 }))},
         {"Ostrel Pad"},
         true,
         313,
         311,
         2,
         {"note 60 ch16 → TapBPM", "CC 20 ch16 → Blackout"},
         true},
        {"note 0 ch16 bound elsewhere, one address listed twice",
         {device("Ostrel Pad", wantedWith([](auto& l) {
                     for (Mapping& m : l) {
                         if (m.address == AddressBytes{0, 0, 15}) m.control = control("Blackout");
                     }
                     // The list now has 312 records but 311 addresses, and `currentCount` counts
                     // the addresses. The first record for note 0 decides, so Blackout is what
                     // gets dropped.
                     l.push_back({{0, 0, 15}, control("ColourOverride0"), 1});  // the later duplicate is ignored
                 }))},
         {"Ostrel Pad"},
         true,
         311,
         310,
         2,
         {"note 0 ch16 → Blackout"},
         true},
        {"a cleared record", {cleared}, {"Ostrel Pad"}, true, 0, 0, 311, {}, true},
        {"a lower-case name", {installed("Ostrel Pad")}, {"ostrel pad"}, false, 0, 0, 311, {}, true},
        {"an NFD spelling of an existing name", {installed(cafeNfc)}, {cafeNfd}, true, 311, 311, 0, {}, false},
        {"a name requested twice", {}, {"Ostrel Pad", "Ostrel Pad"}, true, 311, 311, 0, {}, true},
    };
    for (const DeviceCase& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path project = makeProject("Show", mappingsFile(c.records));
        const MappingInstaller::Plan p = plan(project, c.requested);
        ASSERT_EQ(p.devices.size(), c.requested.size());
        // When a name is requested twice, the first entry adds the device and this last one finds
        // it in place with 311 right. The write is still needed because of the first.
        const MappingInstaller::DevicePlan& d = p.devices.back();
        EXPECT_EQ(d.name, c.requested.back());
        EXPECT_EQ(d.exists, c.exists);
        EXPECT_EQ(d.currentCount, c.currentCount);
        EXPECT_EQ(d.alreadyRight, c.alreadyRight);
        EXPECT_EQ(d.newCount, 311);
        EXPECT_EQ(d.dropped, c.dropped);
        EXPECT_EQ(d.changes(), c.changes);
        EXPECT_EQ(p.needsWrite(), c.needsWrite);
        if (p.needsWrite()) {
            // The new file gives every requested device exactly the wanted
            // records, active, and keeps every other record as it was.
            const MappingFile after(*p.newMappingData);
            // A plan doesn't touch the disk, so the project still holds the old file.
            const MappingFile before(readBytes(mappingsOf(project)));
            // Index into the old devices, moved on by unrequested records alone. This relies on no
            // case placing a requested record ahead of an unrequested one.
            std::size_t kept = 0;
            for (const Device& record : after.devices) {
                const bool requested =
                    std::find(c.requested.begin(), c.requested.end(), record.name) != c.requested.end();
                if (requested) {
                    EXPECT_EQ(record.mappings, p.newMappings);
                    EXPECT_EQ(record.first, 1);
                    EXPECT_EQ(record.reserved, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
                } else {
                    EXPECT_EQ(record.mappings, before.devices.at(kept).mappings);
                }
                kept += requested ? 0 : 1;
            }
            // A name requested twice is counted once here, since its second entry already has
            // `exists` set.
            const auto added =
                std::count_if(p.devices.begin(), p.devices.end(), [](const auto& entry) { return !entry.exists; });
            EXPECT_EQ(after.devices.size(), before.devices.size() + static_cast<std::size_t>(added));
            if (added > 0) {
                EXPECT_EQ(after.devices.back().name, c.requested.back());  // appended at the end
            }
        }
        // The cases share one project name, so the next must not find files left by this one.
        fs::remove_all(project);
    }
}

// With no device requested, the plan still lists the folder. Cleared devices are left out of
// `allDevices`, which keeps the file's order, while `otherFiles` is sorted by bytes, capitals
// first. The extension must be lower-case, so CAPS.DAT isn't listed. The damaged file starts like
// a mappings file but merely counts as another file, because a readable one is present.
TEST_F(InstallPlanTest, DescribesTheProjectsFiles) {
    Device cleared = installed("Old");
    cleared.first = 0;
    const fs::path project = makeProject("Show", mappingsFile({installed("B"), cleared, installed("A")}));
    writeBytes(project / "recordable" / "Zz.dat", {1, 2});
    writeBytes(project / "recordable" / "aa.dat", {0xEF, 0xBE, 0xAD, 0xDE, 0x01, 0x00, 0x01});  // damaged
    writeBytes(project / "recordable" / "notes.txt", {});
    writeBytes(project / "recordable" / "CAPS.DAT", {});

    const MappingInstaller::Plan p = plan(project, {});
    EXPECT_EQ(p.recordable, project / "recordable");
    EXPECT_EQ(p.mappingsFile, kMappingsName);
    EXPECT_EQ(p.mappingsURL, mappingsOf(project));
    EXPECT_EQ(p.otherFiles, (std::vector<std::string>{"Zz.dat", "aa.dat", "f87a4dfc2a52298e7e4f71fa8a89395a.dat"}));
    EXPECT_EQ(p.allDevices, (std::vector<std::string>{"B", "A"}));
    EXPECT_TRUE(p.devices.empty());
    EXPECT_FALSE(p.needsWrite());
    EXPECT_EQ(p.mappingCount, 311);
    EXPECT_TRUE(p.unnamed.empty());
}

TEST_F(InstallPlanTest, RefusesWhatItCannotReadOrWriteBackExactly) {
    const Bytes good = mappingsFile({installed("Ostrel Pad")}).serialized();
    // The opening is right but no count follows, so this passes `looksLike` and then fails to
    // parse.
    const Bytes damaged{0xEF, 0xBE, 0xAD, 0xDE, 0x01, 0x00, 0x01, 0x99};
    // A device name with invalid UTF-8 parses, but not back to its bytes.
    const Bytes lossy = mappingsFile({device("Pad \xFF", {})}).serialized();
    // Built by hand, since `makeProject` would already add the mappings file that several cases
    // need to be missing.
    const fs::path project = root / "shows" / "Show";
    const fs::path recordable = project / "recordable";
    struct Case {
        const char* what;
        std::function<void()> setUp;
        std::string error;
    };
    const Case cases[] = {
        {"no recordable folder", [] {}, "Can't read " + recordable.string() + "."},
        {"recordable is a file", [&] { writeBytes(recordable, {}); }, "Can't read " + recordable.string() + "."},
        {"a folder named like a .dat file", [&] { fs::create_directories(recordable / "x.dat"); },
         "Can't read " + (recordable / "x.dat").string() + "."},
        {"a file past the size limit",
         [&] {
             // The file has to exist before `resize_file` can grow it, here to one byte past the
             // limit.
             fs::create_directories(recordable);
             std::ofstream(recordable / "big.dat").close();
             fs::resize_file(recordable / "big.dat", (256u << 20) + 1);  // sparse: takes no room
         },
         "Can't read " + (recordable / "big.dat").string() + ": it is larger than 256 MiB."},
        {"no mappings file", [&] { writeBytes(recordable / "a.dat", {1}); },
         "Expected one mappings file in recordable/, found 0."},
        {"two mappings files", [&] { writeBytes(recordable / "a.dat", good), writeBytes(recordable / "b.dat", good); },
         "Expected one mappings file in recordable/, found 2."},
        {"only damaged ones",
         [&] { writeBytes(recordable / "b.dat", damaged), writeBytes(recordable / "a.dat", damaged); },
         "Can't read SoundSwitch's mappings file (a.dat, b.dat): its layout is new to this version of Ostrel "
         "Bridge, or the file is damaged. Nothing is written."},
        {"a file that does not round-trip", [&] { writeBytes(recordable / "m.dat", lossy); },
         "m.dat doesn't round-trip: SoundSwitch's format changed. Nothing written."},
        {"the same device twice",
         [&] {
             // The file is well formed and round-trips; it is refused because two records share
             // the requested name.
             writeBytes(recordable / "m.dat",
                        mappingsFile({installed("Ostrel Pad"), device("Ostrel Pad", {})}).serialized());
         },
         "Device \"Ostrel Pad\" appears more than once. Nothing written."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(project);
        fs::create_directories(project);
        c.setUp();
        EXPECT_EQ(planError(project), c.error);
    }
}

TEST_F(InstallPlanTest, ReadsWholeOnlyTheFilesThatStartLikeAMappingsFile) {
    // Forty links to one large file of another kind: each is told by its
    // first bytes, none is read whole (which would add the file's size).
    constexpr std::uintmax_t large = 96u << 20;
    const fs::path project = makeProject("Show", mappingsFile({installed("Ostrel Pad")}));
    const fs::path big = root / "big.bin";
    std::ofstream(big) << "not a mappings file";
    fs::resize_file(big, large);
    for (int k = 0; k < 40; ++k)
        fs::create_symlink(big, project / "recordable" / ("link" + std::to_string(k) + ".dat"));

    std::size_t others = 0;
    // Reading even one link whole would add 96 MiB, far over the 16 MiB allowed. A negative result
    // would slip under that limit, so it is stopped first.
    const std::int64_t added =
        TestSupport::peakAddedInChild([] {}, [&] { others = plan(project, {"Ostrel Pad"}).otherFiles.size(); });
    ASSERT_GE(added, 0);
    EXPECT_LT(added, std::int64_t{16} << 20);
    EXPECT_EQ(plan(project, {"Ostrel Pad"}).otherFiles.size(), 41u);  // the links and the settings file
}

// The large file repeats the name "Controller" many times, which is accepted because that device
// isn't requested. The fixed 16 MiB on top of three times the size leaves room for memory that
// doesn't grow with the file.
TEST_F(InstallPlanTest, APlanOfALargeFileTakesAtMostThreeTimesItsSize) {
    const fs::path project = root / "shows" / "Large";
    writeBytes(mappingsOf(project), largeMappingsFile(64u << 20));
    const auto size = static_cast<std::int64_t>(fs::file_size(mappingsOf(project)));

    // One record changed and one added: the new file is made whole.
    const std::int64_t added =
        TestSupport::peakAddedInChild([] {},
                                      [&] {
                                          // `value()` throws if the plan has no new data, so a
                                          // plan that skipped the costly part can't pass as a
                                          // cheap one.
                                          plan(project, {"USB", "Ostrel Pad"}).newMappingData.value();
                                      });
    ASSERT_GE(added, 0);
    EXPECT_LE(added, 3 * size + (std::int64_t{16} << 20))
        << static_cast<double>(added) / static_cast<double>(size) << " times the file";
}

// The cases build on each other and must run in this order: new.dat is created in the third,
// rewritten in the fourth, replaced in the fifth and removed in the sixth.
TEST_F(InstallPlanTest, TheStampChangesExactlyWithWhatAPlanReads) {
    const fs::path project = makeProject("Show", mappingsFile({installed("Ostrel Pad")}));
    const fs::path recordable = project / "recordable";
    const auto stamp = [&] { return MappingInstaller::recordableStamp(project); };
    struct Case {
        const char* what;
        std::function<void()> change;
        bool changesStamp;
    };
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"a file that is not a .dat file", [&] { writeBytes(recordable / "notes.txt", {1}); }, false},
        {"a new .dat file", [&] { writeBytes(recordable / "new.dat", {1}); }, true},
        {"a .dat file rewritten at another size",
         [&] {
             writeBytes(recordable / "new.dat", {1, 2});
         },
         true},
        {"a .dat file replaced by a rename at the same size",
         [&] {
             // The replacement is also two bytes long, so a stamp made of names and sizes alone
             // would miss it. Writing it under a name without .dat keeps new.dat untouched until
             // the rename.
             writeBytes(recordable / "swap", {3, 4});
             fs::rename(recordable / "swap", recordable / "new.dat");
         },
         true},
        {"a .dat file removed", [&] { fs::remove(recordable / "new.dat"); }, true},
        {"recordable removed", [&] { fs::remove_all(recordable); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto before = stamp();
        c.change();
        EXPECT_EQ(stamp() != before, c.changesStamp);
    }
    // Relies on the last case having removed the folder: a missing folder is reported in the stamp
    // and doesn't throw.
    EXPECT_NE(stamp().listError, 0);
}

// The channel byte counts from 0, so 0x0F is shown as ch16, and a type other than 0 or 1 is shown
// by its number. `summarize` strips digits from the end of a name before grouping, including
// non-ASCII ones like ² and ٣, and adds a count when a group has more than one.
TEST(InstallerTexts, DescribeShortNameAndSummarize) {
    EXPECT_EQ(MappingInstaller::describe({0x00, 0x44, 0x0F}), "note 68 ch16");
    EXPECT_EQ(MappingInstaller::describe({0x01, 0x07, 0x0F}), "CC 7 ch16");
    EXPECT_EQ(MappingInstaller::describe({0x02, 0x05, 0x00}), "type 2 5 ch1");
    EXPECT_EQ(MappingInstaller::shortName(control("TapBPM")), "TapBPM");
    EXPECT_EQ(MappingInstaller::shortName("TapBPM"), "TapBPM");
    EXPECT_EQ(MappingInstaller::summarize({control("AutoLoopsPlayAutoloop1"), control("TapBPM"),
                                           control("AutoLoopsPlayAutoloop2"), control("Fader²٣")}),
              "AutoLoopsPlayAutoloop ×2, Fader, TapBPM");
}

// The expected numbers in the plan tests repeat this total of 311, so a change to the list's
// length has to be carried over to them. The two ends pin the order as well: note 0 on channel 15
// first, CC 11 on channel 16 last.
TEST(InstallerTexts, TheInstalledRecordsFollowTheMIDIMap) {
    const std::vector<Mapping> records = MappingInstaller::ostrelPadMappings();
    ASSERT_EQ(records.size(), 311u);
    EXPECT_EQ(records.front(), (Mapping{{0x00, 0x00, 0x0E}, control("AutoLoopsPlayAutoloop0"), 1}));
    EXPECT_EQ(records.back(), (Mapping{{0x01, 0x0B, 0x0F}, control("SmokeSelectOverride"), 0}));
}

}  // namespace
