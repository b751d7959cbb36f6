// A stand-in for the application in the relaunch protocol's tests. Copied into
// temp folders as "Ostrel Bridge.app/Contents/MacOS/Ostrel Bridge", it does
// what the real entry does first (the helper check) and then plays one part:
//   --test-parent <staged copy> <token> swap|swapopen|quit [to]
//                    the running copy that starts the helper (for version "to", 2.0 unless given);
//                    swapopen also starts the swapped-in copy itself before it quits
//   anything else                                    a launched copy of the app
// A launched copy behaves as its bundle's Contents/Resources/behaviour says:
//   normal    writes its started marker and keeps running
//   exit      ends at once
//   silent    never writes its marker and keeps running
//   sabotage  removes the old copy beside it, then ends at once
//   breakold  makes the old copy beside it unable to start, then ends at once
//   stubborn  never writes its marker, ignores SIGTERM (noting it) and keeps running
//   stale     writes its marker dated an hour back and keeps running
//   late      writes its marker after a second and keeps running
// Every part appends one line to the file named by OSTREL_STANDIN_LOG.

#include "update/AppBundle.h"
#include "update/UpdateHelper.h"
#include "update/UpdateInstaller.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The protocol's own polls, with the long waits cut short for the tests.
constexpr UpdateHelper::Timing testTiming{200ms, 200ms, 3'000ms, 100ms, 2'000ms, 2'000ms};

void record(const std::string& line) {
    const char* log = std::getenv("OSTREL_STANDIN_LOG");
    if (!log) return;
    const std::string text = line + "\n";
    const int file = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (file >= 0) {
        [[maybe_unused]] const ssize_t written = write(file, text.data(), text.size());
        close(file);
    }
}

int playParent(const fs::path& installed, char** argv) {
    const fs::path staged = argv[2];
    const std::string token = argv[3];
    const std::string to = argv[5] ? argv[5] : "2.0";
    const System::ProcessHandle helper =
        UpdateInstaller::startHelper(AppBundle::executable(installed), installed, staged, "1.0", to, token);
    record("helper " + std::to_string(helper.pid()));
    if (!UpdateInstaller::helperStarted(token,
                                        [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); })) {
        record("helper not ready");
        return 1;
    }
    const std::string action = argv[4];
    if (action == "swap" || action == "swapopen") {
        UpdateInstaller::swap(staged, installed);
        UpdateInstaller::touch(staged);
    }
    if (action == "swapopen") {
        const fs::path executable = AppBundle::executable(installed);
        System::ProcessHandle::spawn(executable, {executable.string()});
    }
    return 0;
}

int playApp(const fs::path& bundle, int argc, char** argv) {
    std::string line = "app " + std::to_string(getpid()) + " " + AppBundle::version(bundle)->description();
    for (int i = 1; i < argc; ++i) line += std::string(" ") + argv[i];
    record(line);

    std::ifstream file(bundle / "Contents" / "Resources" / "behaviour");
    std::string behaviour = "normal";
    file >> behaviour;
    if (behaviour == "exit") return 3;
    if (behaviour == "sabotage") {
        for (const auto& entry : fs::directory_iterator(bundle.parent_path())) {
            if (UpdateInstaller::isStagedCopy(entry.path(), bundle)) fs::remove_all(entry.path());
        }
        return 3;
    }
    if (behaviour == "breakold") {
        for (const auto& entry : fs::directory_iterator(bundle.parent_path())) {
            if (UpdateInstaller::isStagedCopy(entry.path(), bundle))
                fs::permissions(AppBundle::executable(entry.path()), fs::perms::owner_read | fs::perms::owner_write);
        }
        return 3;
    }
    if (behaviour == "stubborn") {
        static int logFile = -1;
        logFile = open(std::getenv("OSTREL_STANDIN_LOG"), O_WRONLY | O_APPEND | O_CLOEXEC);
        struct sigaction handler {};
        handler.sa_handler = [](int) {
            static constexpr char noted[] = "SIGTERM ignored\n";
            [[maybe_unused]] const ssize_t written = write(logFile, noted, sizeof noted - 1);
        };
        sigaction(SIGTERM, &handler, nullptr);
    }
    if (behaviour == "late") std::this_thread::sleep_for(1s);
    if (behaviour == "normal" || behaviour == "stale" || behaviour == "late") UpdateInstaller::markStarted();
    if (behaviour == "stale") {
        const timespec hourAgo[2] = {{0, UTIME_OMIT}, {time(nullptr) - 3600, 0}};
        utimensat(AT_FDCWD, UpdateInstaller::startedMarker(getpid()).c_str(), hourAgo, 0);
    }
    std::this_thread::sleep_for(30s);  // until the test ends it
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    UpdateHelper::runIfRequested(argc, argv, testTiming);

    const auto bundle = AppBundle::running();
    if (!bundle) return 4;
    if ((argc == 5 || argc == 6) && std::string(argv[1]) == "--test-parent") return playParent(*bundle, argv);
    return playApp(*bundle, argc, argv);
}
