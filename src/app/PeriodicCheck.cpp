/*
 * Parses SoundSwitch's stored ignore list, words log lines about it, and judges from the model
 * state whether a restart must wait and whether the project counts as unreadable. The functions
 * keep nothing between calls, so the earlier list and the failure count come in as arguments. The
 * line builders compare and print entries as given; parseIgnoredDevices is the step that
 * normalizes them and drops repeats.
 */
#include "app/PeriodicCheck.h"

#include <algorithm>

#include "app/AppTexts.h"
#include "platform/Text.h"
#include "system/Numbers.h"

namespace App {

namespace T = AppTexts;

namespace {

// The last comma separates name and number, so "{A, B, 2}" gives "A, B" with instance 2. When no
// number follows it, the whole text inside the braces is the name, as with "{A, B}".
IgnoredDevice parseEntry(const std::string& entry) {
    if (entry.size() <= 1 || !entry.starts_with('{') || !entry.ends_with('}')) return {entry, std::nullopt};
    const std::string inner = entry.substr(1, entry.size() - 2);
    const auto comma = inner.rfind(',');
    if (comma == std::string::npos) return {inner, std::nullopt};
    std::string_view after = std::string_view(inner).substr(comma + 1);
    while (after.starts_with(' ')) after.remove_prefix(1);
    const auto instance = System::parseSignedNumber<int64_t>(after);
    if (!instance) return {inner, std::nullopt};
    return {inner.substr(0, comma), instance};
}

bool contains(const std::vector<IgnoredDevice>& list, const IgnoredDevice& device) {
    return std::find(list.begin(), list.end(), device) != list.end();
}

}  // namespace

std::string englishList(const std::vector<std::string>& names) {
    if (names.empty()) return {};
    std::string text = names.front();
    for (size_t i = 1; i < names.size(); ++i) {
        text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

std::vector<IgnoredDevice> parseIgnoredDevices(const std::vector<std::string>& entries) {
    std::vector<IgnoredDevice> devices;
    for (const auto& entry : entries) {
        // Normalizing first lets the repeat test match names that differ just in composed and
        // decomposed characters. "{}" and "{, 1}" come back with an empty name and are dropped.
        IgnoredDevice device = parseEntry(Platform::Text::nfc(entry));
        if (device.name.empty() || contains(devices, device)) continue;
        devices.push_back(std::move(device));
    }
    return devices;
}

std::vector<std::string> ignoredDeviceLines(const std::vector<IgnoredDevice>& before,
                                            const std::vector<IgnoredDevice>& after) {
    std::vector<std::string> lines;
    // Entries are equal when name and instance both match, so a change from instance 0 to 1 gives
    // an added and a removed line.
    for (const auto& device : after)
        if (!contains(before, device)) lines.push_back(std::string(T::ignoresDevice) + device.logName() + ".");
    for (const auto& device : before)
        if (!contains(after, device)) lines.push_back(std::string(T::noLongerIgnores) + device.logName() + ".");
    return lines;
}

std::optional<std::string> ignoredDevicesStartupLine(const std::vector<IgnoredDevice>& devices) {
    if (devices.empty()) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& device : devices) names.push_back(device.logName());
    return std::string(T::ignoresDevices) + englishList(names) + ".";
}

// The first condition that holds supplies the phrase, so the order ranks the reasons.
std::optional<std::string> updateRestartBlocker(const ModelState& state) {
    if (state.busy) return std::string(T::blockerBusy);
    if (state.restartingSoundSwitch) return std::string(T::blockerRestarting);
    if (state.soundSwitchNeedsRestart) return std::string(T::blockerNeedsRestart);
    if (state.setupWindowOpen) return std::string(T::blockerSetupWindow);
    return std::nullopt;
}

ProjectCheck projectCheck(const ModelState& state, int64_t unreadableChecks) {
    const bool fails = state.server.readError || (state.project && state.planError);
    ProjectCheck check;
    // The count stops at 2: failures starting from 0 give 1, 2, 2, and a good check returns it to
    // 0 at once.
    check.unreadableChecks = fails ? std::min<int64_t>(unreadableChecks + 1, 2) : 0;
    check.projectUnreadable = check.unreadableChecks == 2;
    // Compared with the flag in the state, so further failures log nothing once that flag is set.
    if (check.projectUnreadable != state.projectUnreadable) {
        if (check.projectUnreadable)
            check.logLine = std::string(T::cantReadProject) +
                            state.server.readError.value_or(state.planError.value_or(std::string()));
        else
            check.logLine = std::string(T::projectReadsAgain);
    }
    return check;
}

}  // namespace App
