// A stand-in for SoundSwitch: appends its pid to the file named by
// STAND_IN_RECORD, then runs until asked to quit (SIGTERM), which it ignores
// until it has run for STAND_IN_DEAF_MS milliseconds, as SoundSwitch does while
// it asks the user something. It ends by itself after a minute. Both come from
// the environment, as a reopened application gets no arguments.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {
volatile sig_atomic_t asked = 0;
void onTerminate(int) { asked = 1; }
}  // namespace

int main() {
    const char* recordFile = std::getenv("STAND_IN_RECORD");
    const char* deafFor = std::getenv("STAND_IN_DEAF_MS");
    if (recordFile == nullptr || deafFor == nullptr) return 2;
    struct sigaction action {};
    action.sa_handler = onTerminate;
    ::sigaction(SIGTERM, &action, nullptr);
    {
        std::ofstream record(recordFile, std::ios::app);
        record << ::getpid() << '\n';
    }
    using namespace std::chrono;
    const auto start = steady_clock::now();
    const milliseconds deaf(std::atoi(deafFor));
    while (steady_clock::now() - start < minutes(1)) {
        if (asked != 0 && steady_clock::now() - start >= deaf) return 0;
        std::this_thread::sleep_for(milliseconds(5));
    }
    return 0;
}
