// How long a save of the open SoundSwitch project takes to reach a connected
// Pad: the server on its real one-second timer follows a full project (two
// venues of 200 fixtures) named by SoundSwitch's preferences in a temporary
// home; a Pad on loopback waits for the new library line after each rewrite
// of the autoloop file. Saves fall at random moments of the timer's second.
// 50 saves take about a minute.

#include "sync/BridgeServer.h"

#include "QuietServices.h"
#include "support/TestApplication.h"
#include "sync/ProjectFixture.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <random>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// One Pad on a plain blocking socket.
class Pad {
public:
    explicit Pad(std::uint16_t port) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) throw std::runtime_error("no server");
    }
    ~Pad() { close(fd_); }
    Pad(const Pad&) = delete;
    Pad& operator=(const Pad&) = delete;

    // Waits for one whole line; false when none comes in time.
    bool awaitLine(std::chrono::milliseconds limit) {
        const auto deadline = Clock::now() + limit;
        for (;;) {
            if (const auto end = std::find(buffer_.begin(), buffer_.end(), '\n'); end != buffer_.end()) {
                buffer_.erase(buffer_.begin(), end + 1);
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd wait{fd_, POLLIN, 0};
            if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0) return false;
            char chunk[1 << 16];
            const ssize_t got = read(fd_, chunk, sizeof chunk);
            if (got <= 0) return false;
            buffer_.insert(buffer_.end(), chunk, chunk + got);
        }
    }

private:
    int fd_;
    std::vector<char> buffer_;
};

class Following {
public:
    Following() {
        testApp();

        const auto home = folder_.path() / "home";
        const auto config = folder_.path() / "config";
        std::filesystem::create_directories(config);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        Fixture::writeProject(project_, 200);
        std::ofstream(config / "com.soundswitch.SoundSwitch.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
               "<key>SoundSwitchPath</key><string>~/Bench.ssproj</string>"
               "<key>PerformanceSceneIndex</key><integer>0</integer></dict></plist>\n";

        auto services = BridgeServer::Services::live();
        services.publisher = [] { return std::make_unique<QuietPublisher>(); };
        services.inhibitor = [] { return std::make_unique<AlwaysAwake>(); };
        services.hostName = [] { return std::string("Bench"); };
        server_ = std::make_unique<BridgeServer>(std::nullopt, std::move(services), BridgeServer::Tuning{});
        server_->onChange = [this](const BridgeServer::Snapshot& s) {
            if (s.port) port_ = *s.port;
        };
        server_->start();
        while (port_ == 0) std::this_thread::sleep_for(1ms);
        pad_ = std::make_unique<Pad>(port_);
        if (!pad_->awaitLine(5s)) throw std::runtime_error("no library at connection");
    }

    ~Following() {
        pad_.reset();
        server_.reset();
    }

    // Saves the autoloop file with a new first bank name; the time until the
    // Pad has the whole new library line.
    std::chrono::duration<double> saveAndAwait(int round) {
        const auto bytes = Fixture::fullAutoloopFile(32, Fixture::u16("Round " + std::to_string(round)));
        Fixture::write(project_ / "SoundSwitchAutoLoops.bin", bytes);
        const auto saved = Clock::now();
        if (!pad_->awaitLine(5s)) throw std::runtime_error("the new library did not arrive");
        return Clock::now() - saved;
    }

private:
    Fixture::TempFolder folder_{"ostrel-following-bench"};
    std::filesystem::path project_ = folder_.path() / "home" / "Bench.ssproj";
    std::unique_ptr<BridgeServer> server_;
    std::atomic<std::uint16_t> port_{0};
    std::unique_ptr<Pad> pad_;
};

void LibraryLineAfterASave(benchmark::State& state) {
    Following following;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pause(50, 1049);  // every moment of the timer's second
    std::vector<double> delays;
    int round = 0;
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        const double delay = following.saveAndAwait(++round).count();
        delays.push_back(delay);
        state.SetIterationTime(delay);
    }
    std::sort(delays.begin(), delays.end());
    const std::size_t n = delays.size();
    const double median = n % 2 ? delays[n / 2] : (delays[n / 2 - 1] + delays[n / 2]) / 2;
    state.counters["median_ms"] = median * 1000;
    state.counters["worst_ms"] = delays.back() * 1000;
}

BENCHMARK(LibraryLineAfterASave)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
