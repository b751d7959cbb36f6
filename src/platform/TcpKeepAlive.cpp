#include "platform/TcpKeepAlive.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace Platform {

namespace {

bool set(int fd, int level, int option, int value) { return setsockopt(fd, level, option, &value, sizeof value) == 0; }

}  // namespace

bool setTcpKeepAlive(int fd, std::chrono::seconds idle, std::chrono::seconds interval, int probes) {
    return set(fd, SOL_SOCKET, SO_KEEPALIVE, 1) && set(fd, IPPROTO_TCP, TCP_KEEPIDLE, static_cast<int>(idle.count())) &&
           set(fd, IPPROTO_TCP, TCP_KEEPINTVL, static_cast<int>(interval.count())) &&
           set(fd, IPPROTO_TCP, TCP_KEEPCNT, probes);
}

}  // namespace Platform
