/*
 * Finds a home folder from the environment or the user database, and accepts only an absolute path
 * from either.
 */
#include "system/HomeFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace System {

std::optional<std::filesystem::path> homeFolder(const std::string& user) {
    if (user.empty()) {
        if (const char* home = std::getenv("HOME"); home && home[0] == '/') return std::filesystem::path(home);
    }
    const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no fixed limit, hence the fallback size.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    const int error = user.empty() ? getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)
                                   : getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found);
    // An unknown user need not be an error: the call can return 0 and leave found null.
    if (error != 0 || !found || !found->pw_dir || found->pw_dir[0] != '/') return std::nullopt;
    return std::filesystem::path(found->pw_dir);
}

}  // namespace System
