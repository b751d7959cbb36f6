/*
 * Sets keep-alive on a real IPv6 TCP socket and reads the four options back from the kernel, then
 * closes the socket and expects the same call to report failure.
 */
#include "platform/TcpKeepAlive.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int option(int fd, int level, int name) {
    // A failed getsockopt leaves -1 here, which none of the expected values equals.
    int value = -1;
    socklen_t size = sizeof value;
    getsockopt(fd, level, name, &value, &size);
    return value;
}

TEST(TcpKeepAlive, SetsIdleIntervalAndProbes) {
    const int fd = socket(AF_INET6, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(Platform::setTcpKeepAlive(fd, std::chrono::seconds(30), std::chrono::seconds(10), 3));
    EXPECT_EQ(option(fd, SOL_SOCKET, SO_KEEPALIVE), 1);
    EXPECT_EQ(option(fd, IPPROTO_TCP, TCP_KEEPIDLE), 30);
    EXPECT_EQ(option(fd, IPPROTO_TCP, TCP_KEEPINTVL), 10);
    EXPECT_EQ(option(fd, IPPROTO_TCP, TCP_KEEPCNT), 3);
    ::close(fd);
    EXPECT_FALSE(Platform::setTcpKeepAlive(fd, std::chrono::seconds(30), std::chrono::seconds(10), 3));
}

}  // namespace
