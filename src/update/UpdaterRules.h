#pragma once

#include "update/UpdaterInterface.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The updater's decisions as pure functions of values, so that each can be
// checked as a table without an event loop or a network.
namespace UpdaterRules {

using Phase = UpdaterInterface::Phase;
using CheckResult = UpdaterInterface::CheckResult;
using PadSet = UpdaterInterface::PadSet;

// ---- Launch arguments ---------------------------------------------------------

// The argument after the first one equal to `flag`; none when the flag is
// missing or last. arguments[0] is the executable and is never a flag.
std::optional<std::string> argumentAfter(const std::vector<std::string>& arguments, std::string_view flag);

// What a relaunch passes to the copy it starts. Values that don't parse are
// left out, one by one.
struct LaunchArguments {
    std::optional<std::string> token;         // "--update-token", UUID form only
    std::optional<std::string> updatedFrom;   // "--updated-from", a release version as written
    std::optional<std::string> updateFailed;  // "--update-failed", a release version as written

    friend bool operator==(const LaunchArguments&, const LaunchArguments&) = default;
};
LaunchArguments launchArguments(const std::vector<std::string>& arguments);

// ---- Feed address ---------------------------------------------------------------

// The stored address when update traffic may go there, else the built-in one.
std::string feedAddress(const std::optional<std::string>& stored, const std::string& builtIn);
// A feed other than the built-in one, served from this machine over an
// allowed origin: its test key counts and a failed start may be staged.
bool isTestFeed(const std::string& feed, const std::string& builtIn);

// ---- Checks ---------------------------------------------------------------------

// Whether this system is recent enough for the release; a system version that
// can't be read lets every release through.
bool meetsSystem(const UpdateRelease& release, const std::optional<std::string>& systemVersion);

// What a successful fetch leads to, when no update run began meanwhile.
struct CheckOutcome {
    enum class Offer { unchanged, release, nothing };
    Offer offer = Offer::unchanged;
    std::optional<std::string> logLine;
    std::optional<CheckResult> result;  // manual checks only
    bool removeSkipped = false;

    friend bool operator==(const CheckOutcome&, const CheckOutcome&) = default;
};
CheckOutcome checkOutcome(const UpdateRelease& release, const std::optional<ReleaseVersion>& current,
                          bool systemRecentEnough, bool manual, const std::optional<std::string>& skipped,
                          const std::optional<UpdateRelease>& available);

// ---- Download -------------------------------------------------------------------

// The most a download may hold: the release's size, at most maximumSize.
std::int64_t downloadLimit(const UpdateRelease& release);

// Throttles progress reports to steps of at least one hundredth, plus the
// first and the last; a transfer of unknown size reports "unknown" once.
class ProgressReports {
public:
    // written: bytes so far; expected: the announced total, < 1 when unknown.
    // None: report nothing; else the fraction to show (none: unknown size).
    std::optional<std::optional<double>> next(std::int64_t written, std::int64_t expected);

private:
    double last_ = -1.0;  // -2 once an unknown size was reported
};

// ---- Restart wait ---------------------------------------------------------------

// One pass of the wait before a restart: keep waiting (publishing the phase
// when it differs from the one shown) or go on to the swap. A blocker phrase
// wins over unconfirmed Pads.
struct RestartPass {
    bool proceed = false;
    std::optional<Phase> publish;  // a new phase to show, when it changes

    friend bool operator==(const RestartPass&, const RestartPass&) = default;
};
RestartPass restartPass(const std::optional<std::string>& blocker, const PadSet& connected, const PadSet& confirmed,
                        const Phase& shown);

}  // namespace UpdaterRules
