/*
 * Supplies the updater's wording: fixed sentences as compile-time views, and small functions that
 * put a status, version, address or description into a sentence. UpdaterTransfer raises the fetch
 * and download sentences as exception text, and the functions that take a description can wrap
 * such text in a longer line. Nothing here keeps state, so order of calls doesn't matter.
 */
#pragma once

#include <string>
#include <string_view>

// The sentences and log lines of the Updater object (the core's own are in
// UpdateMessages.h), kept in one place character for character.
namespace UpdaterTexts {

// Fetch and download
inline constexpr std::string_view addressNotAllowed = "The update address isn’t allowed.";
inline constexpr std::string_view sentTooMuch = "The update server sent too much.";
inline constexpr std::string_view downloadTooLarge = "The download is larger than the update should be.";
// Used by both the stall limit and the whole-transfer limit, so the text doesn't tell which one
// ran out.
inline constexpr std::string_view timedOut = "The request timed out.";
inline std::string serverAnswered(int status) { return "The update server answered " + std::to_string(status) + "."; }

// The update run
inline constexpr std::string_view noLongerOnOffer = "This version is no longer on offer.";
inline constexpr std::string_view onlyDownload = "This version can only be downloaded.";
inline constexpr std::string_view versionUnreadable = "This version’s number can’t be read.";
inline constexpr std::string_view helperDidNotStart = "The update helper didn’t start.";
inline constexpr std::string_view helperStopped = "The update helper stopped.";
inline constexpr std::string_view cancelledLine = "The update was cancelled.";
inline std::string retryLine(std::string_view description) {
    return "The download didn’t pass its checks (" + std::string(description) + "); trying once more.";
}
inline std::string stagedLine(std::string_view version) {
    return "Ostrel Bridge " + std::string(version) + " is downloaded and checked.";
}
inline std::string restartingLine(std::string_view version) {
    return "Restarting into Ostrel Bridge " + std::string(version) + "…";
}
// Adds no full stop, because the description brings its own: with timedOut the line reads "The
// update failed: The request timed out."
inline std::string failedLine(std::string_view description) { return "The update failed: " + std::string(description); }
inline std::string openFailedLine(std::string_view address) {
    return "The update’s download address couldn’t be opened (" + std::string(address) + ").";
}

// Checks
inline std::string feedLine(std::string_view address, bool testKeyAccepted) {
    // The parentheses around the conditional are needed, since + binds tighter than ?: and would
    // otherwise pull the whole sentence into the condition. The full stop comes last in both
    // cases.
    return "Updates are read from " + std::string(address) + " (bridge.updates.feed)" +
           (testKeyAccepted ? ", and the test key is accepted" : "") + ".";
}
inline std::string checkFailedLine(std::string_view description) {
    return "The update check failed: " + std::string(description);
}
inline std::string checkFailedResult(std::string_view description) {
    return "Couldn’t check for updates: " + std::string(description);
}
inline std::string skippedLine(std::string_view version) {
    return "Ostrel Bridge " + std::string(version) + " skipped.";
}

}  // namespace UpdaterTexts
