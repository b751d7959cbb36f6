#pragma once

// Runs a piece of a test in a forked child: as a user who is not root, so
// that permission bits count as they do for the application's users (the
// child drops to nobody, 65534, when the test runs as root), or with mounts
// of its own, which end with it.

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace TestSupport {

inline constexpr uid_t unprivilegedUser = 65534;

// Hands the tree over to the user the child runs as (when that is another one).
inline void handOver(const std::filesystem::path& tree) {
    if (::geteuid() != 0) return;
    ::lchown(tree.c_str(), unprivilegedUser, unprivilegedUser);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree))
        ::lchown(entry.path().c_str(), unprivilegedUser, unprivilegedUser);
}

// The answer of a child that could not have mounts of its own (not root).
inline constexpr const char* noMounts = "no mount namespace";

enum class Child { unprivileged, ownMounts };

// Runs body in the child; what it returns (empty for success, else what went
// wrong) comes back, or a sentence saying how the child failed.
inline std::string runInChild(Child kind, const std::function<std::string()>& body) {
    int channel[2];
    if (::pipe(channel) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child < 0) return "no fork";
    if (child == 0) {
        ::close(channel[0]);
        std::string result;
        if (kind == Child::unprivileged && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(unprivilegedUser, unprivilegedUser, unprivilegedUser) != 0 ||
             ::setresuid(unprivilegedUser, unprivilegedUser, unprivilegedUser) != 0)) {
            result = "could not drop privileges";
        } else if (kind == Child::ownMounts &&
                   (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)) {
            result = noMounts;
        } else {
            try {
                result = body();
            } catch (const std::exception& error) {
                result = std::string("threw: ") + error.what();
            }
        }
        if (result.empty()) result = "ok";
        ssize_t ignored = ::write(channel[1], result.data(), result.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string result;
    char buffer[512];
    for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) > 0;) result.append(buffer, count);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (result.empty()) return "the child ended without an answer";
    return result == "ok" ? std::string() : result;
}

inline std::string runUnprivileged(const std::function<std::string()>& body) {
    return runInChild(Child::unprivileged, body);
}

}  // namespace TestSupport
