// How long a line takes from setStatus() to every connected Pad, over loopback.

#include "sync/BridgeServer.h"

#include "QuietServices.h"
#include "support/TestApplication.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;

class Pads {
public:
    Pads(int count, std::size_t lineBytes) : lineBytes_(lineBytes) {
        testApp();

        auto services = BridgeServer::Services::live();
        services.publisher = [] { return std::make_unique<QuietPublisher>(); };
        services.inhibitor = [] { return std::make_unique<AlwaysAwake>(); };
        services.hostName = [] { return std::string("Bench"); };
        BridgeServer::Tuning tuning;
        tuning.maxPads = static_cast<std::size_t>(count);
        server_ = std::make_unique<BridgeServer>(std::nullopt, std::move(services), tuning);
        server_->onChange = [this](const BridgeServer::Snapshot& s) {
            if (s.port) port_ = *s.port;
            clients_ = s.clients.size();
        };
        server_->start();
        while (port_ == 0) std::this_thread::sleep_for(1ms);

        epoll_ = epoll_create1(EPOLL_CLOEXEC);
        for (int i = 0; i < count; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(port_);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
            epoll_event event{EPOLLIN, {.u32 = static_cast<std::uint32_t>(i)}};
            epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
            fds_.push_back(fd);
        }
        while (clients_ != static_cast<std::size_t>(count)) std::this_thread::sleep_for(1ms);
    }

    ~Pads() {
        server_.reset();
        for (int fd : fds_) close(fd);
        close(epoll_);
    }

    // Hands over a new status and waits until every Pad has read the whole line.
    void sendAndAwait() {
        BridgeStatus status;
        status.soundSwitchRunning = (++round_ % 2) == 0;
        status.bridgeVersion = std::string(lineBytes_, 'v');
        server_->setStatus(status);
        std::vector<bool> done(fds_.size(), false);
        std::size_t remaining = fds_.size();
        std::vector<char> buffer(1 << 17);
        epoll_event events[128];
        while (remaining > 0) {
            const int n = epoll_wait(epoll_, events, 128, 5000);
            if (n <= 0) throw std::runtime_error("a Pad received nothing");
            for (int e = 0; e < n; ++e) {
                const auto pad = events[e].data.u32;
                const ssize_t got = read(fds_[pad], buffer.data(), buffer.size());
                if (got > 0 && !done[pad] && std::memchr(buffer.data(), '\n', static_cast<std::size_t>(got))) {
                    done[pad] = true;
                    --remaining;
                }
            }
        }
    }

private:
    std::size_t lineBytes_;
    std::unique_ptr<BridgeServer> server_;
    std::atomic<std::uint16_t> port_{0};
    std::atomic<std::size_t> clients_{0};
    std::vector<int> fds_;
    int epoll_ = -1;
    int round_ = 0;
};

void StatusToEveryPad(benchmark::State& state) {
    Pads pads(static_cast<int>(state.range(0)), 0);
    for (auto _ : state) pads.sendAndAwait();
}

// A 64 KiB line, the size of a large library, to every Pad. It is a status, so
// each Pad's copy is encoded apart with its own send time.
void LargeStatusToEveryPad(benchmark::State& state) {
    Pads pads(static_cast<int>(state.range(0)), 64 * 1024);
    for (auto _ : state) pads.sendAndAwait();
}

BENCHMARK(StatusToEveryPad)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LargeStatusToEveryPad)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
