// The traffic of the flood benchmark (bench/flood/run): idle connections
// opened again and again from eight loopback addresses, about 1,000 a second,
// each closed 64 connections later, while Pads join one by one, each from a
// loopback address of its own; a Pad reads what it is sent and says hello
// once it has its library. Prints, after the given seconds, how many Pads got
// their library and how many of those are still connected.
//   flood_driver PORT [SECONDS] [PADS] [CONNECTIONS_PER_SECOND]
#include "sync/BridgeMessages.h"
#include "sync/Library.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int floodAddresses = 8;    // 127.0.0.2 … 127.0.0.9
constexpr int slotsPerAddress = 8;   // each address keeps this many open
constexpr int firstPadAddress = 10;  // 127.0.0.10 and on, one per Pad

// A non-blocking connection from 127.0.0.`from` to the server.
int connectFrom(int from, std::uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket");
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(0x7F000000u | static_cast<std::uint32_t>(from));
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) throw std::runtime_error("bind");
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)
        throw std::runtime_error("connect");
    return fd;
}

struct Pad {
    int fd = -1;
    std::string received;  // up to the end of the first line
    bool library = false;
    bool closed = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: flood_driver PORT [SECONDS] [PADS] [CONNECTIONS_PER_SECOND]\n", stderr);
        return 2;
    }
    const auto port = static_cast<std::uint16_t>(std::atoi(argv[1]));
    const double seconds = argc > 2 ? std::atof(argv[2]) : 20;
    const int padCount = argc > 3 ? std::atoi(argv[3]) : 18;
    const double rate = argc > 4 ? std::atof(argv[4]) : 1000;
    const std::string hello = AppHello::make(AppHello::Route::wifi, "1.0", "Stage").encodedLine();

    try {
        const int epoll = epoll_create1(EPOLL_CLOEXEC);
        std::vector<Pad> pads(static_cast<std::size_t>(padCount));
        std::vector<int> slots(floodAddresses * slotsPerAddress, -1);
        std::size_t nextSlot = 0;
        long opened = 0;
        const auto start = Clock::now();
        const auto end = start + std::chrono::duration<double>(seconds);
        // The Pads join evenly over all but the last two seconds.
        const auto padSpacing = std::chrono::duration<double>((seconds - 2) / (padCount + 1));
        int joined = 0;
        static char buffer[1 << 16];

        for (auto now = Clock::now(); now < end; now = Clock::now()) {
            // The flood, caught up to the time.
            const auto due = static_cast<long>(std::chrono::duration<double>(now - start).count() * rate);
            for (; opened < due; ++opened) {
                int& slot = slots[nextSlot];
                if (slot >= 0) close(slot);
                slot = connectFrom(2 + static_cast<int>(nextSlot % floodAddresses), port);
                nextSlot = (nextSlot + 1) % slots.size();
            }
            // The next Pad, when its time has come.
            if (joined < padCount && now - start >= padSpacing * (joined + 1)) {
                Pad& pad = pads[static_cast<std::size_t>(joined)];
                pad.fd = connectFrom(firstPadAddress + joined, port);
                epoll_event event{EPOLLIN | EPOLLRDHUP, {.u32 = static_cast<std::uint32_t>(joined)}};
                epoll_ctl(epoll, EPOLL_CTL_ADD, pad.fd, &event);
                ++joined;
            }
            epoll_event events[32];
            const int n = epoll_wait(epoll, events, 32, 1);
            for (int e = 0; e < n; ++e) {
                Pad& pad = pads[events[e].data.u32];
                for (;;) {
                    const ssize_t got = read(pad.fd, buffer, sizeof buffer);
                    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                        pad.closed = true;
                        epoll_ctl(epoll, EPOLL_CTL_DEL, pad.fd, nullptr);
                        break;
                    }
                    if (got < 0) break;
                    if (pad.library || pad.received.find('\n') != std::string::npos) continue;
                    pad.received.append(buffer, static_cast<std::size_t>(got));
                    const auto newline = pad.received.find('\n');
                    if (newline == std::string::npos) continue;
                    pad.library =
                        SoundSwitchLibrary::decode(std::string_view(pad.received).substr(0, newline)).has_value();
                    if (pad.library) (void)!write(pad.fd, hello.data(), hello.size());
                }
            }
        }
        int withLibrary = 0, stayed = 0;
        for (const Pad& pad : pads) {
            withLibrary += pad.library ? 1 : 0;
            stayed += pad.library && !pad.closed ? 1 : 0;
        }
        std::printf("pads %d got_library %d stayed %d flood_connections %ld\n", joined, withLibrary, stayed, opened);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "flood_driver: %s\n", error.what());
        return 1;
    }
}
