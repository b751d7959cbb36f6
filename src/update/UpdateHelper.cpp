#include "update/UpdateHelper.h"

#include "system/Numbers.h"
#include "system/ProcessHandle.h"
#include "system/ProcessTable.h"
#include "system/RemoveTree.h"
#include "update/AppBundle.h"
#include "update/ReleaseVersion.h"
#include "update/UpdateInstaller.h"
#include "update/Uuid.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Now, on the coarse clock that the file system stamps files with, so that a
// marker written right after this moment never looks older than it.
timespec coarseNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

bool isWrittenSince(const fs::path& marker, const timespec& start) {
    struct stat info {};
    if (stat(marker.c_str(), &info) != 0) return false;
    const timespec& written = info.st_mtim;
    return written.tv_sec > start.tv_sec || (written.tv_sec == start.tv_sec && written.tv_nsec >= start.tv_nsec);
}

class Helper {
public:
    explicit Helper(const UpdateHelper::Timing& timing) : timing_(timing) {}

    int run(std::optional<System::ProcessHandle> parent, const fs::path& installed, const fs::path& old,
            const ReleaseVersion& from, const ReleaseVersion& to, const std::string& token) const {
        const timespec start = coarseNow();
        while (parent && parent->isAlive()) std::this_thread::sleep_for(timing_.parentPoll);

        // A parent that quit without swapping leaves nothing to do.
        if (AppBundle::version(installed) != to || AppBundle::version(old) != from) return 0;
        UpdateInstaller::touch(old);

        std::optional<System::ProcessHandle> process = runningInstance(installed);
        if (!process) process = open(installed, {"--updated-from", from.description(), "--update-token", token});
        if (process) {
            if (startSucceeded(*process, start)) {
                System::removeTree(old);
                return 0;
            }
            if (!stop(*process)) return 1;
        }

        try {
            UpdateInstaller::swap(old, installed);
        } catch (const std::exception&) {
            return 1;
        }
        System::removeTree(old);
        return open(installed, {"--update-failed", to.description()}) ? 0 : 1;
    }

private:
    // Watches the new process for its started marker, written after `start`.
    bool startSucceeded(System::ProcessHandle& process, const timespec& start) const {
        const fs::path marker = UpdateInstaller::startedMarker(process.pid());
        const auto deadline = Clock::now() + timing_.markerWait;
        bool succeeded = false;
        while (process.isAlive()) {
            if (isWrittenSince(marker, start)) {
                succeeded = true;
                break;
            }
            std::this_thread::sleep_for(timing_.markerPoll);
            if (Clock::now() >= deadline) break;
        }
        std::error_code error;
        fs::remove(marker, error);
        return succeeded && process.isAlive();
    }

    // Starts a new, detached instance of the application at `app`. Spawning
    // the bundle's own executable starts exactly that copy, so a process that
    // started is the one asked for; a failure to start is "not started".
    static std::optional<System::ProcessHandle> open(const fs::path& app, const std::vector<std::string>& arguments) {
        const fs::path executable = AppBundle::executable(app);
        std::vector<std::string> commandLine{executable.string()};
        commandLine.insert(commandLine.end(), arguments.begin(), arguments.end());
        try {
            return System::ProcessHandle::spawn(executable, commandLine);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    // A copy of this user's that already runs from the installed path.
    static std::optional<System::ProcessHandle> runningInstance(const fs::path& installed) {
        std::error_code error;
        const fs::path target = fs::canonical(AppBundle::executable(installed), error);
        if (error) return std::nullopt;
        const auto pids = System::listProcesses(System::procRoot);
        if (!pids) return std::nullopt;
        for (const pid_t pid : *pids) {
            if (pid == getpid() || System::readProcessUser(System::procRoot, pid) != getuid() ||
                System::readProcessExecutable(System::procRoot, pid) != target)
                continue;
            // Pinned by its pidfd, the process is checked once more: the pid
            // may have been handed on between the listing and the opening.
            auto process = System::ProcessHandle::open(pid);
            if (process && process->executable() == target && process->isAlive()) return process;
        }
        return std::nullopt;
    }

    bool waitUntilGone(System::ProcessHandle& process, std::chrono::milliseconds limit) const {
        const auto deadline = Clock::now() + limit;
        while (process.isAlive()) {
            if (Clock::now() >= deadline) return false;
            std::this_thread::sleep_for(timing_.stopPoll);
        }
        return true;
    }

    bool stop(System::ProcessHandle& process) const {
        if (!process.isAlive()) return true;
        process.signal(SIGTERM);
        if (waitUntilGone(process, timing_.terminateWait)) return true;
        process.signal(SIGKILL);
        return waitUntilGone(process, timing_.killWait);
    }

    UpdateHelper::Timing timing_;
};

}  // namespace

void UpdateHelper::runIfRequested(int argc, char** argv, const Timing& timing) {
    const std::vector<std::string> arguments(argv, argv + argc);
    for (const auto& argument : arguments) {
        if (argument == flag) std::exit(runCommandLine(arguments, timing));
    }
}

int UpdateHelper::runCommandLine(const std::vector<std::string>& arguments, const Timing& timing) {
    constexpr int refused = 2;
    if (arguments.size() != 8 || arguments[1] != flag) return refused;
    const auto parent = System::parseSignedNumber<std::int32_t>(arguments[2]);
    if (!parent || *parent < 2) return refused;
    const std::string& token = arguments[7];
    if (!Uuid::isValid(token)) return refused;
    const auto from = ReleaseVersion::parse(arguments[5]);
    const auto to = from ? ReleaseVersion::parse(arguments[6]) : std::nullopt;
    if (!to) return refused;
    if (arguments[3].empty() || arguments[4].empty()) return refused;
    const fs::path installed = fs::absolute(arguments[3]);
    const fs::path old = fs::absolute(arguments[4]);
    if (!UpdateInstaller::isStagedCopy(old, installed)) return refused;

    // Followed through its pidfd from here on; none when it has already ended.
    std::optional<System::ProcessHandle> parentProcess = System::ProcessHandle::open(*parent);
    UpdateInstaller::markHelperReady(token);
    const int status = Helper(timing).run(std::move(parentProcess), installed, old, *from, *to, token);
    try {
        std::error_code error;
        fs::remove(UpdateInstaller::helperMarker(token), error);
    } catch (const std::exception&) {
    }
    return status;
}
