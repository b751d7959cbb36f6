// Following the open SoundSwitch project tick by tick: a fixture project in a
// temporary home, SoundSwitch's preferences file in a temporary configuration
// folder, the real reader behind a seam that counts reads.
#include "sync/ProjectFollower.h"

#include "platform/TestTempFolder.h"
#include "sync/BridgeServerFixture.h"
#include "sync/ProjectFixture.h"
#include "sync/ReadStop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <stop_token>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using Actions = ProjectFollower::Actions;

const std::string autoloopsFile = "SoundSwitchAutoLoops.bin";
const std::string venuesFile = "SoundSwitchVenues.bin";
const std::string paletteFile = "recordable/01bede4d8ea57b3b58574d71826dc1f5.dat";
// 4 x 32 looks of which every tenth is unnamed.
const std::string allLooks = "116 static looks";

std::vector<uint8_t> bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Writes the file anew, its modification time a second later than before:
// the file system's clock may not have moved since the last write.
void rewrite(const fs::path& file, std::span<const uint8_t> bytes) {
    const auto before = fs::exists(file) ? fs::last_write_time(file) : fs::file_time_type::clock::now();
    Fixture::write(file, bytes);
    fs::last_write_time(file, before + 1s);
}

// The palette with its movement rate (0.5 in the fixture) turned to `rate`.
std::vector<uint8_t> paletteWithRate(const fs::path& file, double rate) {
    std::vector<uint8_t> bytes = bytesOf(file);
    const std::vector<uint8_t> knobs = Fixture::Bytes().f64(0.5).f64(0.25).data;
    const auto at = std::search(bytes.begin(), bytes.end(), knobs.begin(), knobs.end());
    EXPECT_NE(at, bytes.end());
    std::memcpy(&*at, &rate, sizeof rate);
    return bytes;
}

// A home and a configuration folder of their own, with SoundSwitch's
// preferences naming a fixture project.
struct SoundSwitchHome {
    SoundSwitchHome() {
        fs::create_directories(home);
        fs::create_directories(config);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        Fixture::writeProject(project, 3);
        setPreferences("~/Shows/Show.ssproj/", 0);
    }

    void setPreferences(std::optional<std::string> path, std::optional<std::int64_t> venue) {
        std::string body;
        if (path) body += "<key>SoundSwitchPath</key><string>" + *path + "</string>";
        if (venue) body += "<key>PerformanceSceneIndex</key><integer>" + std::to_string(*venue) + "</integer>";
        std::ofstream(config / "com.soundswitch.SoundSwitch.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>" << body << "</dict></plist>\n";
    }

    TestTempFolder temp{"follower"};
    const fs::path home = temp.path() / "home";
    const fs::path config = temp.path() / "config";
    const fs::path project = home / "Shows" / "Show.ssproj";
};

std::string namesLine(const std::string& change, const std::string& looks = allLooks, int pads = 2) {
    return "Names updated (" + change + "): 4 autoloop banks, " + looks + ". Sending to " + std::to_string(pads) +
           " Ostrel Pad(s).";
}

class ProjectFollowerTest : public ::testing::Test, protected SoundSwitchHome {
protected:
    void SetUp() override { follower = make(std::nullopt); }

    std::unique_ptr<ProjectFollower> make(std::optional<fs::path> fixedProject) {
        auto services = BridgeServer::Services::live();
        services.preferences = std::make_shared<Platform::PlistSoundSwitchPreferences>();
        services.fileStamp = ProjectFollower::modificationStamp;
        services.readProject = [this](const fs::path& folder, std::optional<std::int64_t> venue, std::stop_token stop) {
            ++reads;
            return LibraryReader::read(folder, venue, stop);
        };
        services.now = [] { return BridgeServer::Date(1'700'000'000s); };
        return std::make_unique<ProjectFollower>(std::move(fixedProject), services);
    }

    Actions tick(std::size_t pads = 2) { return follower->refresh(snapshot, pads); }

    // A tick after which the server has nothing to do.
    void expectQuietTick() {
        const Actions actions = tick();
        EXPECT_THAT(actions.log, IsEmpty());
        EXPECT_FALSE(actions.send || actions.publish || actions.disconnectAll);
    }

    int reads = 0;
    BridgeServer::Snapshot snapshot;
    std::unique_ptr<ProjectFollower> follower;
};

TEST_F(ProjectFollowerTest, ReadsOnlyWhenAWatchedFileChangesAndLogsWhatChanged) {
    Actions actions = tick();
    // The tilde and the trailing separator of the preference are gone.
    EXPECT_THAT(actions.log, ElementsAre("Project: " + project.string(), namesLine("Project Show opened")));
    EXPECT_TRUE(actions.send && actions.publish);
    EXPECT_EQ(snapshot.project, project);
    ASSERT_TRUE(snapshot.library);
    EXPECT_EQ(snapshot.library->venue, "Club");
    EXPECT_EQ(snapshot.lastChange, "Project Show opened");
    EXPECT_EQ(snapshot.lastChangeDate, BridgeServer::Date(1'700'000'000s));
    EXPECT_EQ(reads, 1);

    expectQuietTick();
    // Files the reader does not use: no read at all.
    rewrite(project / "Notes.txt", Fixture::Bytes().raw("set list").data);
    rewrite(project / "recordable/0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a.dat", Fixture::Bytes().raw({1, 2}).data);
    expectQuietTick();
    EXPECT_EQ(reads, 1);

    // The same content saved again: read, equal, published and nothing more.
    rewrite(project / autoloopsFile, bytesOf(project / autoloopsFile));
    actions = tick();
    EXPECT_THAT(actions.log, IsEmpty());
    EXPECT_TRUE(actions.publish);
    EXPECT_FALSE(actions.send);
    EXPECT_EQ(reads, 2);
    expectQuietTick();
    EXPECT_EQ(reads, 2);

    rewrite(project / autoloopsFile, Fixture::fullAutoloopFile(32, u"Intro"));
    actions = tick(3);
    EXPECT_THAT(actions.log, ElementsAre(namesLine("Autoloop banks renamed", allLooks, 3)));
    EXPECT_TRUE(actions.send && actions.publish);
    EXPECT_EQ(snapshot.library->autoloopBanks[0], "Intro");
    EXPECT_EQ(reads, 3);
}

TEST_F(ProjectFollowerTest, AMovementKnobIsSentWithoutALogLine) {
    tick();
    rewrite(project / paletteFile, paletteWithRate(project / paletteFile, 0.75));
    const Actions actions = tick();
    EXPECT_THAT(actions.log, IsEmpty());
    EXPECT_TRUE(actions.send && actions.publish);
    EXPECT_EQ(snapshot.library->movement->rate, 0.75);
    EXPECT_EQ(snapshot.lastChange, "Movement Rate or Size changed");
    EXPECT_EQ(reads, 2);
}

TEST_F(ProjectFollowerTest, PartialReadsAreRetriedFiveTimesAndTheSixthIsAccepted) {
    tick();
    const auto held = snapshot.library;
    fs::remove(project / venuesFile);  // no looks, and the palette's positions are not found
    for (int retry = 1; retry <= 5; ++retry) {
        SCOPED_TRACE(retry);
        expectQuietTick();  // read, but the Pads keep what they have
        EXPECT_EQ(snapshot.library, held);
    }
    EXPECT_EQ(reads, 6);

    const Actions actions = tick();
    ASSERT_EQ(actions.log.size(), 3u);
    EXPECT_EQ(actions.log[0], "Static looks not read: SoundSwitchVenues.bin not readable");
    EXPECT_THAT(actions.log[1], StartsWith("Color and position overrides not read: position {"));
    EXPECT_THAT(actions.log[2], StartsWith("Names updated ("));
    EXPECT_THAT(actions.log[2],
                ::testing::EndsWith("): 4 autoloop banks, no static looks. Sending to 2 Ostrel Pad(s)."));
    EXPECT_TRUE(actions.send && actions.publish);
    EXPECT_EQ(snapshot.lookError, "SoundSwitchVenues.bin not readable");
    EXPECT_FALSE(snapshot.library->looks);

    expectQuietTick();  // accepted: nothing is read until a file changes
    EXPECT_EQ(reads, 7);
}

TEST_F(ProjectFollowerTest, MovementMissingForOneReadNeverReachesThePads) {
    tick();
    const std::vector<uint8_t> palette = bytesOf(project / paletteFile);
    std::vector<uint8_t> damaged = palette;
    const std::vector<uint8_t> knobs = Fixture::Bytes().f64(0.5).f64(0.25).data;
    const auto at = std::search(damaged.begin(), damaged.end(), knobs.begin(), knobs.end());
    ASSERT_NE(at, damaged.end());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::memcpy(&*at, &nan, sizeof nan);  // an unusable movement block
    rewrite(project / paletteFile, damaged);
    expectQuietTick();
    ASSERT_TRUE(snapshot.library->movement);

    rewrite(project / paletteFile, palette);
    const Actions actions = tick();
    EXPECT_FALSE(actions.send);
    EXPECT_TRUE(actions.publish);
    EXPECT_EQ(reads, 3);
}

TEST_F(ProjectFollowerTest, AVenueSwitchIsReadAndWithheldWhileTheProjectIsUnreadable) {
    tick();
    setPreferences("~/Shows/Show.ssproj", 1);
    Actions actions = tick();
    EXPECT_THAT(actions.log, ElementsAre(namesLine("venue “Hall” selected")));
    EXPECT_EQ(snapshot.library->venue, "Hall");

    const std::vector<uint8_t> autoloops = bytesOf(project / autoloopsFile);
    rewrite(project / autoloopsFile, Fixture::Bytes().raw("not SoundSwitch").data);
    actions = tick();  // a library is held for this project: the new error is only published
    EXPECT_THAT(actions.log, IsEmpty());
    EXPECT_TRUE(actions.publish);
    EXPECT_FALSE(actions.send);
    EXPECT_EQ(snapshot.readError, "not a SoundSwitch file at byte 0");

    setPreferences("~/Shows/Show.ssproj", 0);
    actions = tick();
    EXPECT_THAT(actions.log,
                ElementsAre("Venue switched, but the project can't be read yet; its static looks are withheld."));
    EXPECT_TRUE(actions.send && actions.publish);
    EXPECT_FALSE(snapshot.library->looks || snapshot.library->groupLights || snapshot.library->venue);
    EXPECT_TRUE(snapshot.library->lookBanks);
    expectQuietTick();  // once (and the unchanged files are not read again so soon)

    rewrite(project / autoloopsFile, autoloops);
    actions = tick();
    EXPECT_THAT(actions.log, ElementsAre(namesLine("venue “Club” selected")));
    EXPECT_FALSE(snapshot.readError);
    EXPECT_EQ(reads, 5);
}

TEST_F(ProjectFollowerTest, AProjectThatDisappearsAndComesBack) {
    tick();
    const auto held = snapshot.library;
    const fs::path away = home / "Shows" / "Away";

    // The followed folder goes: the Pads keep their names.
    fs::rename(project, away);
    Actions actions = tick();
    EXPECT_THAT(actions.log, IsEmpty());
    EXPECT_TRUE(actions.publish);
    EXPECT_FALSE(actions.disconnectAll || actions.send);
    EXPECT_THAT(snapshot.readError.value_or(""), StartsWith("SoundSwitchAutoLoops.bin not readable: "));
    expectQuietTick();
    // Back with the dates of the last good read: read again all the same, so
    // that the read error goes.
    fs::rename(away, project);
    actions = tick();
    EXPECT_THAT(actions.log, IsEmpty());
    EXPECT_TRUE(actions.publish);
    EXPECT_FALSE(actions.send);
    EXPECT_FALSE(snapshot.readError);
    EXPECT_EQ(reads, 3);  // the quiet tick after the failure read nothing

    // SoundSwitch records no project: said once.
    setPreferences(std::nullopt, 0);
    actions = tick();
    EXPECT_THAT(actions.log, ElementsAre("No SoundSwitch project found."));
    EXPECT_TRUE(actions.publish);
    EXPECT_FALSE(snapshot.project);
    EXPECT_EQ(snapshot.library, held);
    expectQuietTick();

    // It opens the project again while its folder is not there yet.
    fs::rename(project, away);
    setPreferences(project.string(), 0);
    actions = tick();
    ASSERT_EQ(actions.log.size(), 2u);
    EXPECT_THAT(actions.log[0], StartsWith("Can't read Show.ssproj yet: SoundSwitchAutoLoops.bin not readable: "));
    EXPECT_EQ(actions.log[1], "Project: " + project.string() + " (not readable yet; names cleared)");
    EXPECT_TRUE(actions.disconnectAll && actions.publish);
    EXPECT_FALSE(snapshot.library);
    expectQuietTick();  // read again, the same error: nothing new

    // The folder appears: still the same project, now read.
    fs::rename(away, project);
    actions = tick(0);
    EXPECT_THAT(actions.log, ElementsAre(namesLine("names read", allLooks, 0)));
    EXPECT_EQ(snapshot.library, held);
    EXPECT_EQ(reads, 5);
}

TEST_F(ProjectFollowerTest, AFailedReadOfUnchangedFilesIsTriedLessAndLessOften) {
    const std::vector<uint8_t> autoloops = bytesOf(project / autoloopsFile);
    rewrite(project / autoloopsFile, Fixture::Bytes().raw("not SoundSwitch").data);
    std::vector<int> readAt;
    for (int t = 1; t <= 200; ++t) {
        const int before = reads;
        tick();
        if (reads != before) readAt.push_back(t);
    }
    // Two, four, eight … ticks apart, then a minute.
    EXPECT_EQ(readAt, (std::vector<int>{1, 3, 7, 15, 31, 63, 123, 183}));
    EXPECT_EQ(snapshot.readError, "not a SoundSwitch file at byte 0");

    // Any change of the files is read at the next tick, and a good read ends the waiting.
    rewrite(project / autoloopsFile, autoloops);
    tick();
    EXPECT_EQ(reads, 9);
    EXPECT_FALSE(snapshot.readError);
    rewrite(project / autoloopsFile, Fixture::Bytes().raw("not SoundSwitch").data);
    tick();
    tick();
    tick();
    EXPECT_EQ(reads, 11);  // failed, then tried again two ticks later
}

TEST_F(ProjectFollowerTest, AFixedProjectTakesSoundSwitchsVenueOnlyWhenItIsTheOpenProject) {
    const fs::path other = home / "Other.ssproj";
    Fixture::writeProject(other, 3);
    setPreferences("~/Shows/Show.ssproj", 1);
    follower = make(other);
    tick();
    EXPECT_EQ(snapshot.project, other);
    EXPECT_EQ(snapshot.library->venue, "Club");  // SoundSwitch's venue belongs to another project

    // The same folder through a link: SoundSwitch's venue applies.
    fs::create_directory_symlink(other, home / "Link.ssproj");
    setPreferences("~/Link.ssproj", 1);
    tick();
    EXPECT_EQ(snapshot.library->venue, "Hall");
}

TEST_F(ProjectFollowerTest, AReadStoppedWithTheServerChangesNothingAndIsReadAfreshLater) {
    std::stop_source stopping;
    stopping.request_stop();
    const auto stoppedTick = [&] {
        const Actions actions = follower->refresh(snapshot, 2, stopping.get_token());
        EXPECT_THAT(actions.log, IsEmpty());
        EXPECT_FALSE(actions.send || actions.publish || actions.disconnectAll);
    };

    // The first read of the project.
    stoppedTick();
    EXPECT_FALSE(snapshot.project || snapshot.library || snapshot.readError);
    EXPECT_THAT(tick().log, ElementsAre("Project: " + project.string(), namesLine("Project Show opened")));

    // A save: the Pads keep what they have, and the save is read at the next tick.
    rewrite(project / autoloopsFile, Fixture::fullAutoloopFile(32, u"Intro"));
    stoppedTick();
    EXPECT_EQ(snapshot.library->autoloopBanks[0], "Set 1");
    EXPECT_EQ(snapshot.lastChange, "Project Show opened");
    EXPECT_THAT(tick().log, ElementsAre(namesLine("Autoloop banks renamed")));
    EXPECT_EQ(reads, 4);

    // A failed read whose next try is due: a stopped try is no failure, so
    // the try is still due at the next tick and the wait does not grow.
    rewrite(project / autoloopsFile, Fixture::Bytes().raw("not SoundSwitch").data);
    tick();
    expectQuietTick();
    EXPECT_EQ(reads, 5);
    stoppedTick();
    EXPECT_EQ(snapshot.readError, "not a SoundSwitch file at byte 0");
    tick();
    EXPECT_EQ(reads, 7);
    EXPECT_EQ(snapshot.readError, "not a SoundSwitch file at byte 0");
    EXPECT_EQ(snapshot.library->autoloopBanks[0], "Intro");
}

// The server itself, on its real one-second timer, with a Pad on loopback.
class ServerFollowingTest : public ServerTesting::ServerTest, protected SoundSwitchHome {};

TEST_F(ServerFollowingTest, APadGetsTheNewLibraryAfterASaveAndIsDroppedForAnUnreadableProject) {
    preferences = std::make_shared<Platform::PlistSoundSwitchPreferences>();
    make();
    auto pad = connectPad(startListening());
    auto line = pad->line();  // read at start, so the library comes first
    ASSERT_TRUE(line);
    auto library = SoundSwitchLibrary::decode(*line);
    ASSERT_TRUE(library);
    EXPECT_EQ(library->autoloopBanks[0], "Set 1");

    rewrite(project / autoloopsFile, Fixture::fullAutoloopFile(32, u"Intro"));
    line = pad->line(10'000);
    ASSERT_TRUE(line);
    library = SoundSwitchLibrary::decode(*line);
    ASSERT_TRUE(library);
    EXPECT_EQ(library->autoloopBanks[0], "Intro");
    EXPECT_TRUE(recorder.waitForLog(namesLine("Autoloop banks renamed", allLooks, 1)));

    setPreferences("~/Shows/Missing.ssproj", 0);
    EXPECT_TRUE(pad->closedByServer(10'000));
    EXPECT_TRUE(recorder.waitForClients(0));
    EXPECT_FALSE(recorder.last().library);
}

// A project that takes long to read: a large venue file of zero bytes, where
// every offset looks like the start of a look list, and a palette naming the
// all-zero position nine times.
void makeSlowToRead(const fs::path& project) {
    Fixture::Bytes venues;
    venues.raw({0xAA, 0xAA, 0x09, 0x55}).zeros(64 * 1024 * 1024);
    Fixture::position(venues, u"Back Wall", Fixture::Guid{});
    Fixture::write(project / venuesFile, venues);
    Fixture::Palette palette;
    for (auto& guid : palette.positionGuids) guid = Fixture::guidText(Fixture::Guid{});
    Fixture::write(project / paletteFile, Fixture::paletteFile(palette));
}

// The project reads the server runs, as they begin and end.
class ReadLog {
public:
    LibraryReader::Result read(const fs::path& folder, std::optional<std::int64_t> venue, std::stop_token stop) {
        note([](ReadLog& log) { ++log.begun_; });
        try {
            auto result = LibraryReader::read(folder, venue, stop);
            note([](ReadLog& log) { ++log.finished_; });
            return result;
        } catch (const ReadStopped&) {
            note([](ReadLog& log) { ++log.stopped_; });
            throw;
        }
    }

    bool waitBegun(int n) {
        return waitFor([&] { return begun_ >= n; });
    }
    bool waitEnded(int n) {
        return waitFor([&] { return finished_ + stopped_ >= n; });
    }
    int stopped() {
        std::lock_guard lock(mutex_);
        return stopped_;
    }
    int finished() {
        std::lock_guard lock(mutex_);
        return finished_;
    }

private:
    template <typename Change>
    void note(Change change) {
        std::lock_guard lock(mutex_);
        change(*this);
        changed_.notify_all();
    }
    template <typename Done>
    bool waitFor(Done done) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 60s, done);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    int begun_ = 0, finished_ = 0, stopped_ = 0;
};

TEST_F(ServerFollowingTest, StoppingOrEndingTheServerEndsAProjectReadInProgressWithoutATrace) {
    using Clock = std::chrono::steady_clock;
    makeSlowToRead(project);
    const Clock::time_point begun = Clock::now();
    ASSERT_EQ(LibraryReader::read(project, 0).library.positions->front(), "Back Wall");
    const Clock::duration wholeRead = Clock::now() - begun;

    ReadLog reads;
    preferences = std::make_shared<Platform::PlistSoundSwitchPreferences>();
    make(ServerTesting::fastTuning(), [&](BridgeServer::Services& services) {
        services.readProject = [&](const fs::path& folder, std::optional<std::int64_t> venue, std::stop_token stop) {
            return reads.read(folder, venue, stop);
        };
    });

    // Turned off while it reads the project at start.
    server->start();
    ASSERT_TRUE(reads.waitBegun(1));
    Clock::time_point stopping = Clock::now();
    server->stop();
    ASSERT_TRUE(reads.waitEnded(1));
    EXPECT_LT(Clock::now() - stopping, wholeRead / 2);
    EXPECT_EQ(reads.stopped(), 1);
    ASSERT_TRUE(
        recorder.waitForSnapshot([](const BridgeServer::Snapshot& s) { return !s.listening && !s.advertised; }));
    for (const std::string& line : recorder.logs()) {
        EXPECT_THAT(line, ::testing::Not(StartsWith("Can't read")));
        EXPECT_THAT(line, ::testing::Not(StartsWith("Project:")));
        EXPECT_THAT(line, ::testing::Not(StartsWith("Names updated")));
    }
    for (const BridgeServer::Snapshot& s : recorder.snapshots()) EXPECT_FALSE(s.project || s.library || s.readError);

    // Turned on again: the project is read afresh, to its end.
    server->start();
    ASSERT_TRUE(recorder.waitFor(
        [&](const auto&, const auto& snapshots) { return !snapshots.empty() && snapshots.back().library.has_value(); },
        60s));
    EXPECT_EQ(reads.finished(), 1);
    EXPECT_EQ(recorder.count("Project: " + project.string()), 1u);

    // The application quits while a save is being read.
    fs::last_write_time(project / venuesFile, fs::last_write_time(project / venuesFile) + 1s);
    ASSERT_TRUE(reads.waitBegun(3));
    stopping = Clock::now();
    server.reset();
    EXPECT_LT(Clock::now() - stopping, wholeRead / 2);
    EXPECT_EQ(reads.stopped(), 2);
}

}  // namespace
