#pragma once

// This process's resident memory as the kernel counts it (/proc/self/status).

#include <cstdint>
#include <fstream>
#include <string>

namespace TestSupport::ResidentMemory {

// The figure of one line of /proc/self/status ("VmRSS", "VmHWM", …) in
// bytes; -1 when there is no such line.
inline std::int64_t status(const std::string& key) {
    std::ifstream file("/proc/self/status");
    for (std::string line; std::getline(file, line);) {
        if (line.rfind(key + ":", 0) == 0) return std::stoll(line.substr(key.size() + 1)) * 1024;
    }
    return -1;
}

inline std::int64_t now() { return status("VmRSS"); }
inline std::int64_t peak() { return status("VmHWM"); }

// The peak starts again from the resident size now.
inline void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace TestSupport::ResidentMemory
