#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/ModelState.h"
#include "app/ModelTypes.h"

// The rules of the three-second check that need no system: SoundSwitch's
// ignored-device list, the unreadable-project count, the restart blocker and
// the English list of names.
namespace App {

using App::IgnoredDevice;

// Names for English sentences: "A", "A and B", "A, B and C".
std::string englishList(const std::vector<std::string>& names);

// SoundSwitch's stored entries: a plain name, or "{name, n}" for one instance
// of a device it sees more than once. Empty names and repeats are skipped.
std::vector<IgnoredDevice> parseIgnoredDevices(const std::vector<std::string>& entries);

// The log lines for a new ignored-device list: the added entries, then the
// removed ones. A mere reordering gives none.
std::vector<std::string> ignoredDeviceLines(const std::vector<IgnoredDevice>& before,
                                            const std::vector<IgnoredDevice>& after);

// The start-up line naming every ignored device; none for an empty list.
std::optional<std::string> ignoredDevicesStartupLine(const std::vector<IgnoredDevice>& devices);

// Why an update must not restart the application now, as a phrase.
std::optional<std::string> updateRestartBlocker(const ModelState& state);

// A project counts as unreadable after two failed checks in a row and as
// readable again after one good check.
struct ProjectCheck {
    int64_t unreadableChecks = 0;
    bool projectUnreadable = false;
    std::optional<std::string> logLine;  // when projectUnreadable turned
};
ProjectCheck projectCheck(const ModelState& state, int64_t unreadableChecks);

}  // namespace App
