#pragma once

#include "platform/SoundSwitchPreferences.h"
#include "sync/ServerTypes.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// Follows the SoundSwitch project that SoundSwitch has open (or a fixed
// folder). The server calls refresh() once a second on its thread; a tick
// costs a few stat calls and preference reads, and reads the project only
// when a watched file, the project or the venue changed, or while the last
// read failed or was partial. It keeps no Qt state and talks to no Pad: it
// updates the server's snapshot and tells the server what to do next.
class ProjectFollower {
public:
    using Stamp = FileStamp;
    using Preferences = std::shared_ptr<const Platform::SoundSwitchPreferences>;

    // What the server does after a tick, in this order.
    struct Actions {
        std::vector<std::string> log;  // lines for onLog
        bool disconnectAll = false;    // end every connection
        bool send = false;             // send the snapshot's library to every ready Pad
        bool publish = false;
    };

    // `services` must have its preferences, fileStamp, readProject and now set.
    ProjectFollower(std::optional<std::filesystem::path> fixedProject, const ServerServices& services);

    // One tick. `padCount` counts every accepted connection, ready or not.
    // Once `stop` is asked for, a read in progress ends early and the tick
    // changes nothing: no library, no log line, no failure counted; the
    // files are read afresh at the next tick that may read.
    Actions refresh(ServerSnapshot& snapshot, std::size_t padCount, const std::stop_token& stop = {});

    // The fixed project when there is one, else SoundSwitch's open project.
    std::optional<std::filesystem::path> activeProject() const;

    // The folder SoundSwitch has open (a leading tilde expanded), normalised.
    static std::optional<std::filesystem::path> soundSwitchProject(const Preferences& preferences);
    // SoundSwitch's current venue when `project` is the folder it has open, else none.
    static std::optional<std::int64_t> soundSwitchVenueIndex(const Preferences& preferences,
                                                             const std::filesystem::path& project);
    // SoundSwitch's current venue `sceneIndex` when `project` is `open`, the
    // folder SoundSwitch has open, else none.
    static std::optional<std::int64_t> venueIndex(const std::optional<std::filesystem::path>& open,
                                                  std::optional<std::int64_t> sceneIndex,
                                                  const std::filesystem::path& project);
    // The file's modification time (links followed); none when it cannot be examined.
    static Stamp modificationStamp(const std::filesystem::path& file);
    // Absolute, without "." or ".." and without a trailing separator, links
    // left alone: a project is the same project whether its folder exists or not.
    static std::filesystem::path normalised(const std::filesystem::path& folder);

private:
    static std::optional<std::filesystem::path> openProject(const std::optional<std::string>& soundSwitchPath);
    void readFailed(const std::string& error, const std::filesystem::path& project, bool sameProject, bool sameVenue,
                    ServerSnapshot& snapshot, Actions& actions);

    std::optional<std::filesystem::path> fixedProject_;
    ServerServices services_;

    // The "SoundSwitchPath" last read and the folder it names.
    struct Recorded {
        std::optional<std::string> path;
        std::optional<std::filesystem::path> folder;
    };
    Recorded recorded_;
    // The paths of the watched files of the project last followed.
    std::filesystem::path watchedIn_;
    std::vector<std::filesystem::path> watched_;

    std::vector<Stamp> stamps_;              // of the last accepted read; empty: read at the next tick
    std::optional<std::int64_t> readVenue_;  // the venue of the last accepted read
    int retries_ = 0;                        // partial reads in a row that were not used
    bool loggedNoProject_ = false;

    // A read that failed, and what it was of: while the same files of the
    // same project and venue stay as they were, the next try waits twice as
    // long as the one before (up to a minute) instead of a second.
    struct FailedRead {
        std::filesystem::path project;
        std::vector<Stamp> stamps;
        std::optional<std::int64_t> venue;
        bool operator==(const FailedRead&) const = default;
    };
    std::optional<FailedRead> failed_;
    int retryWait_ = 0;  // ticks between tries of the failed read
    int waited_ = 0;     // ticks since its last try
};
