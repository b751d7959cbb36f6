// How long a line takes from setStatus() to every connected Pad, over loopback.

#include "sync/BridgeServer.h"

#include "QuietServices.h"
#include "SideBySide.h"
#include "support/TestApplication.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Reads on every socket of `epoll` until each of `count` has read a line
// feed; `writing`, when given, writes more between reads and tells whether
// anything is left to write.
void awaitLines(int epoll, std::size_t count, const std::function<bool()>& writing = {}) {
    std::vector<bool> done(count, false);
    std::size_t remaining = count;
    static thread_local std::vector<char> buffer(1 << 17);
    epoll_event events[128];
    while (remaining > 0) {
        const bool more = writing && writing();
        const int n = epoll_wait(epoll, events, 128, more ? 0 : 5000);
        if (n < 0 || (n == 0 && !more)) throw std::runtime_error("a Pad received nothing");
        for (int e = 0; e < n; ++e) {
            const auto pad = events[e].data.u32;
            const ssize_t got = read(static_cast<int>(events[e].data.u64 >> 32), buffer.data(), buffer.size());
            if (got > 0 && !done[pad] && std::memchr(buffer.data(), '\n', static_cast<std::size_t>(got))) {
                done[pad] = true;
                --remaining;
            }
        }
    }
}

std::uint64_t eventData(std::size_t index, int fd) {
    return (static_cast<std::uint64_t>(fd) << 32) | static_cast<std::uint32_t>(index);
}

int connectTo(std::uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) throw std::runtime_error("connect");
    return fd;
}

// The limit: the least a sender can do to put the same bytes on as many
// loopback sockets: non-blocking writes to each, as far as each takes them,
// until all is written.
class PlainSender {
public:
    explicit PlainSender(int count) {
        const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof at;
        bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at);
        listen(listener, count);
        getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length);
        epoll_ = epoll_create1(EPOLL_CLOEXEC);
        for (int i = 0; i < count; ++i) {
            const int reader = connectTo(ntohs(at.sin_port));
            const int writer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            const int one = 1;
            setsockopt(writer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            epoll_event event{EPOLLIN, {.u64 = eventData(static_cast<std::size_t>(i), reader)}};
            epoll_ctl(epoll_, EPOLL_CTL_ADD, reader, &event);
            readers_.push_back(reader);
            writers_.push_back(writer);
        }
        close(listener);
    }

    ~PlainSender() {
        for (int fd : readers_) close(fd);
        for (int fd : writers_) close(fd);
        close(epoll_);
    }

    void sendAndAwait(const std::string& line) {
        std::vector<std::size_t> written(writers_.size(), 0);
        const auto writeAll = [&] {
            bool more = false;
            for (std::size_t i = 0; i < writers_.size(); ++i) {
                if (written[i] == line.size()) continue;
                const ssize_t n = send(writers_[i], line.data() + written[i], line.size() - written[i], MSG_NOSIGNAL);
                if (n > 0) written[i] += static_cast<std::size_t>(n);
                more = more || written[i] < line.size();
            }
            return more;
        };
        awaitLines(epoll_, readers_.size(), writeAll);
    }

private:
    std::vector<int> readers_, writers_;
    int epoll_ = -1;
};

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
        tuning.maxPadsPerPeer = static_cast<std::size_t>(count);  // every Pad connects from loopback
        server_ = std::make_unique<BridgeServer>(std::nullopt, std::move(services), tuning);
        server_->onChange = [this](const BridgeServer::Snapshot& s) {
            if (s.port) port_ = *s.port;
            clients_ = s.clients.size();
        };
        server_->start();
        while (port_ == 0) std::this_thread::sleep_for(1ms);

        epoll_ = epoll_create1(EPOLL_CLOEXEC);
        // The server counts a connection as a Pad once it has said hello.
        const std::string hello = AppHello::make(AppHello::Route::usb, "bench").encodedLine();
        for (int i = 0; i < count; ++i) {
            const int fd = connectTo(port_);
            if (write(fd, hello.data(), hello.size()) != static_cast<ssize_t>(hello.size()))
                throw std::runtime_error("hello");
            epoll_event event{EPOLLIN, {.u64 = eventData(static_cast<std::size_t>(i), fd)}};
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
        server_->setStatus(nextStatus());
        awaitLines(epoll_, fds_.size());
    }

    // A status of about lineBytes, a new one each time.
    BridgeStatus nextStatus() {
        BridgeStatus status;
        status.soundSwitchRunning = (++round_ % 2) == 0;
        status.bridgeVersion = std::string(lineBytes_, 'v');
        return status;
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

// A 64 KiB line, the size of a large library, to every Pad, beside the plain
// sender of the same bytes to as many sockets. The server encodes the status
// once and stamps each Pad's copy with its own send time.
void LargeLineToEveryPad(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Pads pads(count, 64 * 1024);
    PlainSender plain(count);
    BridgeStatus same = pads.nextStatus();
    same.sentAt = std::chrono::system_clock::now();
    const std::string line = same.encodedLine();
    Bench::sideBySide(
        state, [&] { pads.sendAndAwait(); }, [&] { plain.sendAndAwait(line); });
}

BENCHMARK(StatusToEveryPad)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LargeLineToEveryPad)->Arg(100)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
