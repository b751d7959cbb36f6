#pragma once

#include <chrono>

namespace Platform {

// Turns TCP keep-alive on for a connected socket: the first probe after `idle`
// without traffic, then one every `interval`, giving up after `probes` unanswered.
bool setTcpKeepAlive(int fd, std::chrono::seconds idle, std::chrono::seconds interval, int probes);

}  // namespace Platform
