#pragma once

#include <unistd.h>

#include <cerrno>
#include <span>
#include <system_error>

namespace System {

// Writes every byte to the descriptor, going on after a partial or an
// interrupted write. The error of the write that failed, if any: a disk that
// fills up takes part of one write and refuses the next with ENOSPC, so a
// writer that stopped at the partial one would have no reason to give.
inline std::error_code writeAll(int descriptor, std::span<const char> bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return {errno, std::generic_category()};
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

}  // namespace System
