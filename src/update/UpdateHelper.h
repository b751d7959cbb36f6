#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

// The relaunch helper: a mode of the application's own executable that
// outlives the copy it replaces. Its command line, exactly eight elements:
//   <executable> --update-helper <parent pid> <installed app> <staged copy> <from> <to> <token>
// It waits for the parent to end, checks that the parent swapped the two
// copies, starts the new version and waits for its started marker; when that
// doesn't come, it stops the new version, swaps the old one back and starts
// it with "--update-failed <to>".
// Exit status: 2 when the command line is refused (nothing is written), 0 when
// the new version was kept, there was nothing to do or the old version started
// again, 1 when the new version survived the attempts to stop it, the swap
// back failed or the old version didn't start again.
namespace UpdateHelper {

inline constexpr std::string_view flag = "--update-helper";

// The helper's waits; the defaults are the protocol's own.
struct Timing {
    std::chrono::milliseconds parentPoll{200};        // while the parent lives
    std::chrono::milliseconds markerPoll{200};        // while watching for the started marker
    std::chrono::milliseconds markerWait{60'000};     // how long the new version has to report its start
    std::chrono::milliseconds stopPoll{100};          // while a process is being stopped
    std::chrono::milliseconds terminateWait{10'000};  // after SIGTERM
    std::chrono::milliseconds killWait{5'000};        // after SIGKILL
};

// The first thing main() does, before any Qt object exists: returns at once
// unless an argument is "--update-helper"; otherwise does the helper's work
// and ends the process with its exit status.
void runIfRequested(int argc, char** argv, const Timing& timing = {});

// The helper's work for a whole command line (executable path first);
// returns the exit status.
int runCommandLine(const std::vector<std::string>& arguments, const Timing& timing = {});

}  // namespace UpdateHelper
