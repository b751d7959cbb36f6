#pragma once

#include "update/ReleaseVersion.h"

#include <filesystem>
#include <optional>
#include <string>

// The application directory keeps the same layout on every platform:
// "Ostrel Bridge.app/Contents/Info.plist" and "Contents/MacOS/Ostrel Bridge".
namespace AppBundle {

inline constexpr const char* bundleName = "Ostrel Bridge.app";
inline constexpr const char* executableName = "Ostrel Bridge";

// The Info.plist key that names the team that built a copy; the update check
// demands the running copy's team of every staged copy.
inline constexpr const char* teamKey = "OstrelTeamIdentifier";

std::filesystem::path executable(const std::filesystem::path& bundle);
std::filesystem::path infoPlist(const std::filesystem::path& bundle);

// The text values of Info.plist that the updater reads; each none when the
// file can't be read as a dictionary or the value isn't a text.
struct Info {
    std::optional<std::string> identifier;  // CFBundleIdentifier
    std::optional<std::string> version;     // CFBundleShortVersionString
    std::optional<std::string> team;        // teamKey
    std::optional<std::string> build;       // CFBundleVersion
};
std::optional<Info> readInfo(const std::filesystem::path& bundle);

// The bundle's version as Info.plist gives it; none when any step fails.
std::optional<ReleaseVersion> version(const std::filesystem::path& bundle);

// The bundle this process runs from (three levels above /proc/self/exe when
// that is "<bundle>/Contents/MacOS/<name>"); none when it runs from elsewhere.
std::optional<std::filesystem::path> running();

}  // namespace AppBundle
