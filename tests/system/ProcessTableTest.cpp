// A small process table laid out like /proc, written by each test, so that the
// parsing is checked on lines the running system would rarely produce.
#include "system/ProcessTable.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

class ProcessTableTest : public ::testing::Test {
protected:
    ProcessTableTest() {
        std::string name = (fs::temp_directory_path() / "ostrel-proc-XXXXXX").string();
        root_ = ::mkdtemp(name.data());
    }
    ~ProcessTableTest() override { fs::remove_all(root_); }

    void write(const fs::path& relative, const std::string& text) const {
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative) << text;
    }

    // A stat line: the fields after the state are padding up to the start
    // time, but for the flags.
    void writeStat(pid_t pid, const std::string& name, char state, std::uint64_t startTime,
                   std::uint64_t flags = 0) const {
        std::string line = std::to_string(pid) + " (" + name + ") " + state;
        for (int field = 4; field < 22; ++field) line += field == 9 ? " " + std::to_string(flags) : " 0";
        write(std::to_string(pid) + "/stat", line + " " + std::to_string(startTime) + " 4096 12\n");
    }

    fs::path root_;
};

TEST_F(ProcessTableTest, ReadsNameStateAndStartTimeWhateverTheNameHolds) {
    writeStat(10, "plain", 'S', 500);
    writeStat(11, "odd) (name) R", 'R', 600);  // a name may hold ") " and look like fields
    writeStat(12, "", 'Z', 7);
    writeStat(14, "kworker/0:1", 'I', 8, 0x04208060);  // the kernel's own thread

    const auto plain = System::readProcessStat(root_, 10);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->name, "plain");
    EXPECT_EQ(plain->state, 'S');
    EXPECT_EQ(plain->startTime, 500u);
    EXPECT_FALSE(plain->ended());

    const auto odd = System::readProcessStat(root_, 11);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->name, "odd) (name) R");
    EXPECT_EQ(odd->startTime, 600u);

    const auto zombie = System::readProcessStat(root_, 12);
    ASSERT_TRUE(zombie);
    EXPECT_TRUE(zombie->ended());
    EXPECT_FALSE(zombie->kernelThread);
    EXPECT_TRUE(System::readProcessStat(root_, 14)->kernelThread);

    // The same name from the comm file, and the folder's owner.
    write("11/comm", "odd) (name) R\n");
    write("13/comm", "cut short");
    EXPECT_EQ(System::readProcessName(root_, 11), "odd) (name) R");
    EXPECT_EQ(System::readProcessName(root_, 13), std::nullopt);
    EXPECT_EQ(System::readProcessName(root_, 10), std::nullopt);  // no comm file
    EXPECT_EQ(System::readProcessOwner(root_, 11), ::getuid());
    EXPECT_EQ(System::readProcessOwner(root_, 99), std::nullopt);
}

TEST_F(ProcessTableTest, RefusesStatLinesItCannotTrust) {
    write("20/stat", "20 (short) S 1 2 3\n");   // too few fields
    write("21/stat", "21 no parentheses S\n");  // no name
    std::string twoLetterState = "22 (x) SS";   // otherwise a full line
    for (int field = 4; field <= 22; ++field) twoLetterState += " 0";
    write("22/stat", twoLetterState + "\n");
    for (const pid_t pid : {20, 21, 22, 23}) EXPECT_FALSE(System::readProcessStat(root_, pid)) << pid;
}

TEST_F(ProcessTableTest, ListsNumericEntriesInPidOrder) {
    for (const char* entry : {"300/stat", "20/stat", "self/stat", "0/stat", "12a/stat", "4/stat"}) write(entry, "");
    EXPECT_EQ(System::listProcesses(root_), (std::vector<pid_t>{4, 20, 300}));
    const auto entries = System::listProcessEntries(root_);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3u);
    for (const System::ProcessEntry& entry : *entries) {
        struct stat folder {};
        ASSERT_EQ(::stat((root_ / std::to_string(entry.pid)).c_str(), &folder), 0);
        EXPECT_EQ(entry.inode, folder.st_ino) << entry.pid;
    }
    EXPECT_FALSE(System::listProcesses(root_ / "missing"));
}

TEST_F(ProcessTableTest, AProcessHasEndedWhenGoneZombieOrHandedToAnother) {
    writeStat(30, "a", 'S', 100);
    writeStat(31, "b", 'Z', 100);
    EXPECT_FALSE(System::hasEnded(root_, {30, 100}));
    EXPECT_TRUE(System::hasEnded(root_, {30, 101}));  // the pid now names a later process
    EXPECT_TRUE(System::hasEnded(root_, {31, 100}));
    EXPECT_TRUE(System::hasEnded(root_, {32, 100}));
}

TEST_F(ProcessTableTest, ReadsTheRealUserAndTheStartDate) {
    write("40/status", "Name:\tx\nUid:\t1000\t0\t0\t0\nGid:\t100\n");
    EXPECT_EQ(System::readProcessUser(root_, 40), 1000u);
    EXPECT_FALSE(System::readProcessUser(root_, 41));

    write("stat", "cpu 1 2 3\nbtime 1700000000\n");
    const auto ticks = static_cast<std::uint64_t>(sysconf(_SC_CLK_TCK));
    const auto date = System::processStartDate(root_, 90 * ticks);
    EXPECT_EQ(date, std::chrono::system_clock::time_point(std::chrono::seconds(1700000090)));
}

}  // namespace
