// Real child processes stand in for SoundSwitch: copies of /bin/sleep under
// bundle-like folders, and a shell script named SoundSwitch. Each probe looks
// at a process table that lists only this test's children (links into /proc),
// so SoundSwitch stand-ins of tests running in parallel do not interfere.
#include "platform/SoundSwitchProcess.h"
#include "platform/TestTempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using Platform::ProcSoundSwitchProcesses;
using Platform::RunningApplication;

namespace {

class SoundSwitchProcessSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "proc");
        fs::create_symlink("/proc/stat", dir / "proc" / "stat");
    }

    void TearDown() override {
        for (const pid_t pid : children) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        for (const int fd : pipes) ::close(fd);
    }

    // Starts a copy of /bin/sleep at the given place (relative to the test folder).
    pid_t startSleepCopy(const std::string& relative) {
        const fs::path program = dir / relative;
        fs::create_directories(program.parent_path());
        fs::copy_file("/bin/sleep", program);
        fs::permissions(program, fs::perms::owner_all);
        return start(program, {program.filename().string(), "1000"});
    }

    // Starts a shell script named SoundSwitch that waits on its standard input.
    pid_t startScript() {
        const fs::path script = dir / "bin" / "SoundSwitch";
        fs::create_directories(script.parent_path());
        std::ofstream(script) << "#!/bin/sh\nread line\n";
        fs::permissions(script, fs::perms::owner_all);
        return start(script, {"SoundSwitch"});
    }

    pid_t start(const fs::path& program, std::vector<std::string> args) {
        int fds[2];
        if (::pipe(fds) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[0]);
        pipes.push_back(fds[1]);
        if (error != 0) throw std::runtime_error("spawn " + program.string());
        children.push_back(pid);
        fs::create_directory_symlink("/proc/" + std::to_string(pid), dir / "proc" / std::to_string(pid));
        return pid;
    }

    // Blocks until the child has ended, leaving it unreaped (a zombie).
    static siginfo_t awaitEnd(pid_t pid) {
        siginfo_t info{};
        ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
        return info;
    }

    ProcSoundSwitchProcesses probe() const { return ProcSoundSwitchProcesses(dir / "proc", ::getuid()); }

    TestTempFolder temp{"proc"};
    const fs::path dir = temp.path();
    std::vector<pid_t> children;
    std::vector<int> pipes;
};

TEST_F(SoundSwitchProcessSystemTest, FindsSoundSwitchByBundleOrExecutableNameOrProcessName) {
    struct Case {
        const char* program;    // a copy of sleep, or nullptr for the script named SoundSwitch
        bool found;             // runningSoundSwitch()
        bool running;           // soundSwitchIsRunning()
        bool replaced = false;  // the program file is replaced on disk while it runs
    };
    const Case cases[] = {
        {"a/SoundSwitch 2.app/Contents/MacOS/SoundSwitch", true, true},        // executable rule
        {"b/SoundSwitch.app/Contents/MacOS/Lights", true, true},               // bundle rule
        {"c/soundswitch.app/Contents/MacOS/Lights", false, false},             // case counts
        {nullptr, false, true},                                                // process name only
        {"d/SoundSwitch 2.app/Contents/MacOS/SoundSwitch", true, true, true},  // updated under it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program ? c.program : "script");
        const pid_t pid = c.program ? startSleepCopy(c.program) : startScript();
        if (c.replaced) {
            const fs::path program = dir / c.program;
            fs::remove(program);
            fs::copy_file("/bin/sleep", program);
        }
        const std::optional<RunningApplication> app = probe().runningSoundSwitch();
        ASSERT_EQ(app.has_value(), c.found);
        EXPECT_EQ(probe().soundSwitchIsRunning(), c.running);
        if (app) {
            EXPECT_EQ(app->pid, pid);
            EXPECT_EQ(app->executable, fs::canonical(dir / c.program));
            EXPECT_EQ(app->bundle, app->executable->parent_path().parent_path().parent_path());
        }
        fs::remove(dir / "proc" / std::to_string(pid));  // the next case sees only its own child
    }
}

TEST_F(SoundSwitchProcessSystemTest, TheFirstMatchInPidOrderWinsAndOnlyTheUsersOwnCount) {
    const pid_t first = startSleepCopy("x/SoundSwitch.app/Contents/MacOS/SoundSwitch");
    const pid_t second = startSleepCopy("y/SoundSwitch.app/Contents/MacOS/SoundSwitch");
    EXPECT_EQ(probe().runningSoundSwitch()->pid, std::min(first, second));

    const ProcSoundSwitchProcesses otherUser(dir / "proc", ::getuid() + 1);
    EXPECT_EQ(otherUser.runningSoundSwitch(), std::nullopt);
    EXPECT_TRUE(otherUser.soundSwitchIsRunning());  // by process name, whoever runs it
}

TEST_F(SoundSwitchProcessSystemTest, AKilledUnreapedChildIsNotRunning) {
    const pid_t pid = startSleepCopy("SoundSwitch 2.app/Contents/MacOS/SoundSwitch");
    ASSERT_TRUE(probe().soundSwitchIsRunning());
    ::kill(pid, SIGKILL);
    awaitEnd(pid);
    EXPECT_EQ(probe().runningSoundSwitch(), std::nullopt);
    EXPECT_FALSE(probe().soundSwitchIsRunning());
}

// One probe asked again and again, as the periodic check asks it: a process
// it has looked at before is still looked at anew, so one that renames
// itself, or becomes SoundSwitch by exec under the same pid, is seen.
TEST_F(SoundSwitchProcessSystemTest, AProbeAskedAgainSeesAProcessThatBecameSoundSwitch) {
    const fs::path program = dir / "z/SoundSwitch.app/Contents/MacOS/Lights";
    fs::create_directories(program.parent_path());
    fs::copy_file("/bin/sleep", program);
    fs::permissions(program, fs::perms::owner_all);
    const fs::path script = dir / "bin" / "launcher";
    fs::create_directories(script.parent_path());
    std::ofstream(script) << "#!/bin/sh\nread line\nprintf SoundSwitch > /proc/$$/comm\nread line\nexec '"
                          << program.string() << "' 1000\n";
    fs::permissions(script, fs::perms::owner_all);
    const pid_t pid = start(script, {"launcher"});
    const int input = pipes.back();
    const auto next = [input] { ASSERT_EQ(::write(input, "\n", 1), 1); };
    // Waits until the child shows the change (the probe is what is tested).
    const auto until = [](const std::function<bool()>& shown) {
        for (int i = 0; i < 500 && !shown(); ++i) ::usleep(10'000);
        ASSERT_TRUE(shown());
    };
    const fs::path own = "/proc/" + std::to_string(pid);

    const ProcSoundSwitchProcesses asked = probe();
    // Twice: the second look keeps the process's name file open, and the
    // rename below must show through it.
    EXPECT_FALSE(asked.soundSwitchIsRunning());
    EXPECT_FALSE(asked.soundSwitchIsRunning());
    EXPECT_EQ(asked.runningSoundSwitch(), std::nullopt);

    next();
    until([&] { return System::readProcessName("/proc", pid) == "SoundSwitch"; });
    EXPECT_TRUE(asked.soundSwitchIsRunning()) << "renamed";
    EXPECT_EQ(asked.runningSoundSwitch(), std::nullopt) << "still the shell";

    next();
    until([&] { return fs::read_symlink(own / "exe") == program; });
    ASSERT_TRUE(asked.runningSoundSwitch().has_value()) << "the same pid after exec";
    EXPECT_EQ(asked.runningSoundSwitch()->pid, pid);

    ::kill(pid, SIGKILL);
    awaitEnd(pid);
    EXPECT_FALSE(asked.soundSwitchIsRunning());
    EXPECT_EQ(asked.runningSoundSwitch(), std::nullopt);
}

TEST_F(SoundSwitchProcessSystemTest, TerminateSendsSigtermToThatVeryProcess) {
    const pid_t pid = startSleepCopy("SoundSwitch.app/Contents/MacOS/SoundSwitch");
    const RunningApplication app = probe().runningSoundSwitch().value();
    ASSERT_TRUE(app.launchDate);
    EXPECT_LT(std::chrono::abs(*app.launchDate - std::chrono::system_clock::now()), std::chrono::minutes(1));

    // Same pid, another start time: a different process, left alone.
    RunningApplication impostor = app;
    impostor.startTime += 1;
    EXPECT_TRUE(probe().hasEnded(impostor));
    EXPECT_FALSE(probe().terminate(impostor));
    EXPECT_FALSE(probe().hasEnded(app));

    EXPECT_TRUE(probe().terminate(app));
    const siginfo_t info = awaitEnd(pid);
    EXPECT_EQ(info.si_code, CLD_KILLED);
    EXPECT_EQ(info.si_status, SIGTERM);
    EXPECT_TRUE(probe().hasEnded(app));
    EXPECT_FALSE(probe().terminate(app));
}

TEST_F(SoundSwitchProcessSystemTest, AnUnreadableProcessTableCountsAsRunning) {
    std::ofstream(dir / "not-a-folder") << "x";
    const ProcSoundSwitchProcesses broken(dir / "not-a-folder", ::getuid());
    EXPECT_TRUE(broken.soundSwitchIsRunning());
    EXPECT_EQ(broken.runningSoundSwitch(), std::nullopt);
}

TEST_F(SoundSwitchProcessSystemTest, TheRealProcessTableSeesAStandIn) {
    const pid_t pid = startSleepCopy("SoundSwitch 2.app/Contents/MacOS/SoundSwitch");
    const ProcSoundSwitchProcesses real;
    EXPECT_TRUE(real.soundSwitchIsRunning());
    EXPECT_TRUE(real.runningSoundSwitch().has_value());
    EXPECT_FALSE(real.hasEnded(probe().runningSoundSwitch().value()));
    EXPECT_EQ(probe().runningSoundSwitch()->pid, pid);
}

}  // namespace
