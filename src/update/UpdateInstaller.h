#pragma once

#include "system/ProcessHandle.h"
#include "update/UpdateRecords.h"

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The file-system work of an update: the download's checks, staging the new
// copy beside the installed one, the identity check of a copy, the one-step
// swap, the marker files of the relaunch protocol and the removal of leftovers.
// Stateless; every operation blocks its thread until its work is done.
namespace UpdateInstaller {

using Path = std::filesystem::path;

// The application's bundle identifier, demanded of a staged copy and the name
// of the application's caches subfolder.
inline constexpr std::string_view bundleID = "app.ostrel.bridge";

// Status numbers of a failed identity check, shown inside "Its code signature isn’t valid (…)."
enum CheckFault : int {
    mainExecutableMissing = -1,  // Contents/MacOS/Ostrel Bridge isn't a regular executable file
    linkLeavesBundle = -2,       // a symbolic link points outside the bundle
    infoUnreadable = -3,         // Contents/Info.plist can't be read as a dictionary
};

// Places. Each is built afresh from XDG_CACHE_HOME (else ~/.cache); nothing is created.
Path userCacheFolder();
Path cacheFolder();                         // …/app.ostrel.bridge/Updates
Path readyFolder();                         // …/app.ostrel.bridge/UpdateReady
Path startedMarker(pid_t pid);              // readyFolder/started-<pid>
Path helperMarker(std::string_view token);  // readyFolder/helper-<token>

// A new staged-copy name: ".Ostrel Bridge update " + a new UUID + ".app".
std::string stagedName();

// Checks a downloaded disk image: its size, its SHA-256 digest and its update
// signature (testKey: given only while the feed is a local test feed). Raises
// UpdateError with the failed check's sentence, std::system_error when the
// file can't be read.
void verifyFile(const Path& file, const UpdateRelease& release, const std::optional<std::string>& testKey);

// Reads the disk image once, checks those bytes against the release's digest
// again, extracts its "Ostrel Bridge.app" beside `installed` under a new staged
// name and checks the copy (identity, team, version). Returns the staged copy.
// Raises UpdateError (or std::system_error for an unreadable image) and then
// leaves nothing beside the installed application.
Path stage(const Path& image, const Path& installed, const UpdateRelease& release, std::string_view team);

// Checks a copy's structure and identity against a team identifier.
// Authenticity does not rest on this check: it rests on the signature of the
// disk image the copy came from. This check makes sure that the image holds a
// whole, self-contained application of this product and of the running copy's
// team.
void check(const Path& bundle, std::string_view team);

// The running copy's team identifier (Info.plist), after checking the running
// copy with it. Raises UpdateError.
std::string runningTeam(const Path& bundle);

// The first reason why the copy at `bundle` can't replace itself, or none.
std::optional<std::string> installBlocker(const Path& bundle, bool signedByOstrel);

// Exchanges the two directory entries in one step (renameat2 RENAME_EXCHANGE),
// after syncing `staged` to disk, and syncs their folder afterwards.
void swap(const Path& staged, const Path& installed);

// Sets the item's modification date to now; never fails.
void touch(const Path& item);

// Whether `candidate` is a staged copy beside the installed application.
bool isStagedCopy(const Path& candidate, const Path& installed);

// Writes this process's started marker; never fails.
void markStarted(pid_t pid = getpid());

// Removes staged copies beside `installed` and entries of the cache and ready
// folders whose modification date is more than a day before `now`; never fails.
void removeLeftovers(const Path& installed,
                     std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

// The parent's side of the relaunch protocol.

// Starts `executable` as the relaunch helper of this process (new session,
// default signals, descriptors above 2 closed, standard streams on /dev/null).
// Raises std::system_error when it can't be started.
System::ProcessHandle startHelper(const Path& executable, const Path& installed, const Path& old, std::string_view from,
                                  std::string_view to, std::string_view token);

// Whether the helper's marker exists, checked up to 50 times with `pause`
// (100 ms) after each unsuccessful check.
using Pause = std::function<void(std::chrono::milliseconds)>;
bool helperStarted(std::string_view token, const Pause& pause);

// Writes the helper's marker; never fails.
void markHelperReady(std::string_view token);

}  // namespace UpdateInstaller
