#pragma once

#include "update/ReleaseVersion.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The offered release, as the release feed's validation builds it. The
// Updater object names it Updater::Release; it lives here so that the
// Qt-free installer and helper can use it.
struct UpdateRelease {
    ReleaseVersion version;
    std::string sha256;                      // 64 lower-case hexadecimal digits
    std::optional<std::int64_t> size;        // 1 to maximumSize bytes
    std::optional<std::string> signature;    // Base64, never empty
    std::string url;                         // absolute, within the feed's origin
    std::optional<std::string> notes;        // at most 20,000 characters, never empty
    std::optional<std::string> releaseDate;  // carried, never interpreted
    std::optional<ReleaseVersion> minimumSystem;

    friend bool operator==(const UpdateRelease&, const UpdateRelease&) = default;
};

// A failure the updater raises itself; what() is the finished sentence shown
// to the user. Errors of the system (files, processes) pass through as
// std::system_error.
class UpdateError : public std::runtime_error {
public:
    explicit UpdateError(std::string_view message) : std::runtime_error(std::string(message)) {}
    std::string message() const { return what(); }
};

namespace UpdaterConstants {

// Name prefix of a staged copy; the name adds a space, a UUID and ".app".
inline constexpr std::string_view stagedPrefix = ".Ostrel Bridge update";

// The largest disk image accepted, announced or downloaded: 200 MiB.
inline constexpr std::int64_t maximumSize = 209'715'200;

// The built-in release feed: https on the build's update host, path /bridge/latest.json.
std::string defaultFeed();

}  // namespace UpdaterConstants
