#include "sync/ProjectFollower.h"

#include "mappings/SoundSwitch.h"
#include "sync/BridgeServerText.h"
#include "sync/ChangeDescription.h"
#include "sync/ReadError.h"
#include "system/Strings.h"

#include <algorithm>

namespace fs = std::filesystem;
namespace T = BridgeServerText;

namespace {

// Partial reads of the same project and venue that are retried before one is
// accepted with what it lacks.
constexpr int partialRetries = 5;

// A read that fails on unchanged files is tried again after 2, 4, 8 … ticks,
// at most a minute apart.
constexpr int firstRetryWait = 2;
constexpr int longestRetryWait = 60;

// Links resolved as far as the path exists.
fs::path resolved(const fs::path& path) {
    std::error_code error;
    const fs::path real = fs::weakly_canonical(path, error);
    return ProjectFollower::normalised(error ? path : real);
}

std::size_t presentLooks(const SoundSwitchLibrary& library) {
    std::size_t count = 0;
    for (const auto& bank : *library.looks)
        for (const auto& name : bank) count += name.has_value();
    return count;
}

}  // namespace

ProjectFollower::ProjectFollower(std::optional<fs::path> fixedProject, const ServerServices& services)
    : fixedProject_(fixedProject ? std::optional(normalised(*fixedProject)) : std::nullopt), services_(services) {}

ProjectFollower::Stamp ProjectFollower::modificationStamp(const fs::path& file) {
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(file, error);
    if (error) return std::nullopt;
    return time;
}

fs::path ProjectFollower::normalised(const fs::path& folder) {
    std::error_code error;
    const fs::path path = fs::absolute(folder, error);
    return System::standardized(error ? folder : path);
}

std::optional<fs::path> ProjectFollower::soundSwitchProject(const Preferences& preferences) {
    return openProject(preferences->soundSwitchPath());
}

// The same rule as the model's, so that both always agree on which folder it
// is (an empty or relative path is none).
std::optional<fs::path> ProjectFollower::openProject(const std::optional<std::string>& soundSwitchPath) {
    const std::optional<fs::path> project = SoundSwitch::projectFolder(soundSwitchPath);
    if (!project) return std::nullopt;
    return normalised(*project);
}

std::optional<std::int64_t> ProjectFollower::soundSwitchVenueIndex(const Preferences& preferences,
                                                                   const fs::path& project) {
    const Platform::SoundSwitchPreferences::ProjectAndVenue recorded = preferences->projectAndVenue();
    return venueIndex(openProject(recorded.path), recorded.sceneIndex, project);
}

std::optional<std::int64_t> ProjectFollower::venueIndex(const std::optional<fs::path>& open,
                                                        std::optional<std::int64_t> sceneIndex,
                                                        const fs::path& project) {
    if (!open) return std::nullopt;
    // The same text names the same folder: links need resolving only when
    // the two are written differently (a fixed project).
    if (open->native() == project.native() || open->native() == normalised(project).native() ||
        resolved(*open).native() == resolved(project).native())
        return sceneIndex;
    return std::nullopt;
}

std::optional<fs::path> ProjectFollower::activeProject() const {
    if (fixedProject_) return fixedProject_;
    return soundSwitchProject(services_.preferences);
}

ProjectFollower::Actions ProjectFollower::refresh(ServerSnapshot& snapshot, std::size_t padCount,
                                                  const std::stop_token& stop) {
    Actions actions;
    // One look at SoundSwitch's preferences gives both the project and its venue.
    const Platform::SoundSwitchPreferences::ProjectAndVenue recorded = services_.preferences->projectAndVenue();
    // The folder an absolute path names is a matter of its text alone; a
    // path from a home folder is looked at afresh.
    if (recorded.path != recorded_.path || (recorded.path && recorded.path->starts_with('~')))
        recorded_ = {recorded.path, openProject(recorded.path)};
    const std::optional<fs::path>& open = recorded_.folder;
    const std::optional<fs::path>& project = fixedProject_ ? fixedProject_ : open;
    if (!project) {
        if (!loggedNoProject_) {
            loggedNoProject_ = true;
            actions.log.emplace_back(T::noProject);
            // The Pads keep the names they have; only the project is forgotten.
            snapshot.project.reset();
            snapshot.readError.reset();
            stamps_.clear();
            actions.publish = true;
        }
        return actions;
    }
    loggedNoProject_ = false;

    if (watched_.empty() || watchedIn_.native() != project->native()) {
        watchedIn_ = *project;
        watched_.clear();
        for (const auto file : LibraryReader::watchedFiles) watched_.push_back(*project / file);
    }
    std::vector<Stamp> stamps;
    stamps.reserve(watched_.size());
    for (const fs::path& file : watched_) stamps.push_back(services_.fileStamp(file));
    const std::optional<std::int64_t> venue = venueIndex(open, recorded.sceneIndex, *project);

    const bool sameProject = snapshot.project == project;
    const bool sameVenue = venue == readVenue_;
    // After a failed read the project is read again even when its files look
    // as they did at the last good read: a folder that was away for a moment
    // comes back with the old dates, and its read error must not stay.
    if (sameProject && sameVenue && stamps == stamps_ && !snapshot.readError) return actions;

    // A read that failed is not tried again every second on the same files:
    // a large damaged file would keep a core busy for as long as it stays.
    FailedRead attempt{*project, stamps, venue};
    if (failed_ == attempt && ++waited_ < retryWait_) return actions;

    LibraryReader::Result read;
    std::optional<std::string> failure;
    try {
        read = services_.readProject(*project, venue, stop);
    } catch (const ReadError& error) {
        failure = error.description();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // The server stops: a read it ended early (ReadStopped) is no failure, and
    // nothing is kept of a read that got to its end meanwhile either.
    if (stop.stop_requested()) return actions;
    if (failure) {
        retryWait_ = failed_ == attempt ? std::min(2 * retryWait_, longestRetryWait) : firstRetryWait;
        failed_ = std::move(attempt);
        waited_ = 0;
        readFailed(*failure, *project, sameProject, sameVenue, snapshot, actions);
        return actions;
    }
    failed_.reset();

    const bool hadReadError = snapshot.readError.has_value();
    snapshot.readError.reset();

    // A library that lacks a part, or lost the movement settings the held one
    // has, is read again a few times before the Pads see it: SoundSwitch may
    // be halfway through saving.
    const bool partial = read.lookError || read.overrideError ||
                         (sameProject && !read.library.movement && snapshot.library && snapshot.library->movement);
    if (!partial || retries_ >= partialRetries) {
        stamps_ = std::move(stamps);
        readVenue_ = venue;
        retries_ = 0;
    } else {
        ++retries_;
        if (sameProject && sameVenue && snapshot.library) {
            actions.publish = hadReadError;
            return actions;
        }
    }

    snapshot.project = project;
    if (!sameProject) actions.log.push_back(T::project(project->string()));

    if (read.lookError && read.lookError != snapshot.lookError) actions.log.push_back(T::looksNotRead(*read.lookError));
    snapshot.lookError = read.lookError;
    if (read.overrideError && read.overrideError != snapshot.overrideError)
        actions.log.push_back(T::overridesNotRead(*read.overrideError));
    snapshot.overrideError = read.overrideError;

    if (snapshot.library == read.library) {
        actions.publish = true;
        return actions;
    }
    actions.send = true;
    actions.publish = true;
    if (sameProject && ChangeDescription::onlyMovementKnobsChanged(snapshot.library, read.library)) {
        snapshot.library = std::move(read.library);
        snapshot.lastChange = std::string(T::movementKnobsChanged);
        snapshot.lastChangeDate = services_.now();
        return actions;
    }

    const std::string change = sameProject
                                   ? ChangeDescription::describeChange(snapshot.library, read.library, !sameVenue)
                                   : T::projectOpened(read.library.project);
    const std::string looks =
        read.library.looks ? T::staticLooks(presentLooks(read.library)) : std::string(T::noStaticLooks);
    snapshot.library = std::move(read.library);
    snapshot.lastChange = change;
    snapshot.lastChangeDate = services_.now();
    actions.log.push_back(T::namesUpdated(change, looks, padCount));
    return actions;
}

// Stamps and venue are not stored, so the next tick reads again.
void ProjectFollower::readFailed(const std::string& error, const fs::path& project, bool sameProject, bool sameVenue,
                                 ServerSnapshot& snapshot, Actions& actions) {
    const bool isNew = snapshot.readError != error;
    if (isNew && (!sameProject || !snapshot.library))
        actions.log.push_back(T::cantReadYet(project.filename().string(), error));
    snapshot.readError = error;

    if (!sameProject) {
        // Another project that cannot be read yet: the Pads must not go on
        // showing the names of the one before.
        snapshot.project = project;
        snapshot.library.reset();
        snapshot.lookError.reset();
        snapshot.overrideError.reset();
        stamps_.clear();
        retries_ = 0;
        actions.log.push_back(T::projectNotReadable(project.string()));
        actions.disconnectAll = true;
        actions.publish = true;
        return;
    }

    SoundSwitchLibrary* held = snapshot.library ? &*snapshot.library : nullptr;
    if (!sameVenue && held && (held->looks || held->groupLights || held->venue)) {
        // What belongs to the venue before would be wrong for the one selected now.
        held->looks.reset();
        held->groupLights.reset();
        held->venue.reset();
        actions.log.emplace_back(T::venueSwitchedUnreadable);
        actions.send = true;
        actions.publish = true;
        return;
    }
    actions.publish = isNew;
}
