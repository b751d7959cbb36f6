/*
 * Makes the updater's decisions from the values passed in: what the launch arguments say, which
 * feed counts, what a check offers, how large a download may be and when the restart may go ahead.
 * The functions carry out none of it themselves; they hand back a value or a record for the caller
 * to act on. Only ProgressReports remembers anything between calls.
 */
#include "update/UpdaterRules.h"

#include "update/Feed.h"
#include "update/Uuid.h"

#include <algorithm>

namespace UpdaterRules {

// The search starts at 1 because the executable comes first. The first match decides: a flag in
// last place gives none, and a following flag would be returned as the value.
std::optional<std::string> argumentAfter(const std::vector<std::string>& arguments, std::string_view flag) {
    for (std::size_t index = 1; index < arguments.size(); ++index) {
        if (arguments[index] != flag) continue;
        if (index + 1 < arguments.size()) return arguments[index + 1];
        return std::nullopt;
    }
    return std::nullopt;
}

LaunchArguments launchArguments(const std::vector<std::string>& arguments) {
    LaunchArguments result;
    // A malformed value counts the same as a missing one, here and for both versions below.
    if (auto token = argumentAfter(arguments, "--update-token"); token && Uuid::isValid(*token))
        result.token = std::move(token);
    if (auto from = argumentAfter(arguments, "--updated-from"); from && ReleaseVersion::parse(*from))
        result.updatedFrom = std::move(from);
    if (auto failed = argumentAfter(arguments, "--update-failed"); failed && ReleaseVersion::parse(*failed))
        result.updateFailed = std::move(failed);
    return result;
}

std::string feedAddress(const std::optional<std::string>& stored, const std::string& builtIn) {
    // A stored address without a readable origin falls back to the built-in feed.
    if (stored && Origin::of(*stored)) return *stored;
    return builtIn;
}

bool isTestFeed(const std::string& feed, const std::string& builtIn) {
    if (feed == builtIn) return false;
    const auto origin = Origin::of(feed);
    return origin && (origin->host == "localhost" || origin->host == "127.0.0.1");
}

bool meetsSystem(const UpdateRelease& release, const std::optional<std::string>& systemVersion) {
    if (!release.minimumSystem) return true;
    const auto running = systemVersion ? ReleaseVersion::parse(*systemVersion) : std::nullopt;
    // An unknown or unreadable system version doesn't hold a release back.
    if (!running) return true;
    return !(*running < *release.minimumSystem);
}

CheckOutcome checkOutcome(const UpdateRelease& release, const std::optional<ReleaseVersion>& current,
                          bool systemRecentEnough, bool manual, const std::optional<std::string>& skipped,
                          const std::optional<UpdateRelease>& available) {
    const std::string v = release.version.description();
    // Without a readable running version, every release counts as newer.
    const bool newer = !current || *current < release.version;
    CheckOutcome outcome;
    if (newer && systemRecentEnough) {
        // Compared as text: a skipped "2.1" is not the release written "2.1.0".
        if (!manual && skipped == v) return outcome;
        outcome.offer = CheckOutcome::Offer::release;
        const std::string sentence = "Ostrel Bridge " + v + " is available.";
        // Repeated checks that find the release already on offer add no further log line.
        if (available != release) outcome.logLine = sentence;
        if (manual) {
            outcome.removeSkipped = true;
            outcome.result = CheckResult{sentence, false};
        }
        return outcome;
    }
    outcome.offer = CheckOutcome::Offer::nothing;
    if (manual) {
        outcome.result = newer ? CheckResult{"Ostrel Bridge " + v + " needs a later version of macOS.", false}
                               : CheckResult{"Ostrel Bridge is up to date.", false};
    }
    return outcome;
}

std::int64_t downloadLimit(const UpdateRelease& release) {
    // The release's stated size can lower the limit but never raise it.
    return release.size ? std::min(*release.size, UpdaterConstants::maximumSize) : UpdaterConstants::maximumSize;
}

// The outer optional is empty when there is nothing to publish; an empty inner one publishes an
// unknown size.
std::optional<std::optional<double>> ProgressReports::next(std::int64_t written, std::int64_t expected) {
    if (expected < 1) {
        // -2.0 marks the unknown size as published. It also lies far enough below zero that a
        // later fraction of 0 passes the step test.
        if (last_ == -2.0) return std::nullopt;
        last_ = -2.0;
        return std::optional<double>{};
    }
    const double fraction = static_cast<double>(written) / static_cast<double>(expected);
    // After 0.50, 0.505 is held back and 0.52 passes. From 1.0 on, every call reports.
    if (fraction >= 1.0 || fraction - last_ >= 0.01) {
        last_ = fraction;
        return std::optional<double>{fraction};
    }
    return std::nullopt;
}

RestartPass restartPass(const std::optional<std::string>& blocker, const PadSet& connected, const PadSet& confirmed,
                        const Phase& shown) {
    RestartPass pass;
    if (blocker) {
        const Phase waiting = Phase::waiting(*blocker);
        // Publishing only a changed phase keeps repeated passes quiet.
        if (shown != waiting) pass.publish = waiting;
        return pass;
    }
    // With Pads 1 and 2 connected and only 1 confirmed, the user is asked; a confirmed Pad that
    // has since gone doesn't matter.
    const bool unconfirmed =
        std::any_of(connected.begin(), connected.end(), [&](std::int64_t pad) { return !confirmed.contains(pad); });
    if (unconfirmed) {
        if (shown.kind != Phase::Kind::confirm) pass.publish = Phase::confirm();
        return pass;
    }
    pass.proceed = true;
    return pass;
}

}  // namespace UpdaterRules
