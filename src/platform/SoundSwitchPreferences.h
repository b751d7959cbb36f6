#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

// SoundSwitch's own preferences, read only. Every call sees a value
// SoundSwitch saved a moment ago. A value of another type than
// the one asked for reads as absent.
class SoundSwitchPreferences {
public:
    virtual ~SoundSwitchPreferences() = default;

    // "SoundSwitchPath": the open project's folder as SoundSwitch wrote it
    // (possibly starting with a tilde), unchanged.
    virtual std::optional<std::string> soundSwitchPath() const = 0;

    // "PerformanceSceneIndex": the current venue.
    virtual std::optional<std::int64_t> performanceSceneIndex() const = 0;

    // Both values above as one reading of the preferences, for a caller that
    // needs the project and its venue at the same moment.
    struct ProjectAndVenue {
        std::optional<std::string> path;
        std::optional<std::int64_t> sceneIndex;
    };
    virtual ProjectAndVenue projectAndVenue() const { return {soundSwitchPath(), performanceSceneIndex()}; }

    // "IgnoredMIDIDeviceList": the entries, in NFC, when the value is a list of texts.
    virtual std::optional<std::vector<std::string>> ignoredMIDIDeviceList() const = 0;

    // The same list read for a watcher that must not mistake a damaged or
    // half-written preferences file for an emptied list: none while the
    // preferences cannot be read; an empty list when they hold no such list
    // (no file, no key, a value of another type).
    virtual std::optional<std::vector<std::string>> ignoredMIDIDevicesIfReadable() const {
        return ignoredMIDIDeviceList().value_or(std::vector<std::string>{});
    }
};

// The preferences file "com.soundswitch.SoundSwitch.plist" (XML or binary).
class PlistSoundSwitchPreferences final : public SoundSwitchPreferences {
public:
    // The file in the user's configuration folder.
    PlistSoundSwitchPreferences();
    explicit PlistSoundSwitchPreferences(std::filesystem::path file);

    const std::filesystem::path& file() const { return file_; }

    std::optional<std::string> soundSwitchPath() const override;
    std::optional<std::int64_t> performanceSceneIndex() const override;
    std::optional<std::vector<std::string>> ignoredMIDIDeviceList() const override;
    std::optional<std::vector<std::string>> ignoredMIDIDevicesIfReadable() const override;
    ProjectAndVenue projectAndVenue() const override;

private:
    struct Stamp {
        bool present = false;
        int error = 0;
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t modified = 0, changed = 0;
        bool operator==(const Stamp&) const = default;
    };
    struct Values {
        bool missing = false;   // no file at all
        bool readable = false;  // a plist dictionary
        std::optional<std::string> path;
        std::optional<std::int64_t> sceneIndex;
        std::optional<std::vector<std::string>> ignored;
    };
    // Shared, not copied: most questions want one value of it.
    std::shared_ptr<const Values> values() const;

    std::filesystem::path file_;
    // The values of the file as it was at the stamp; shared by the threads
    // that ask.
    mutable std::mutex cacheLock_;
    mutable std::optional<std::pair<Stamp, std::shared_ptr<const Values>>> cache_;
};

// <generic config>/com.soundswitch.SoundSwitch.plist
std::filesystem::path soundSwitchPreferencesFile();

}  // namespace Platform
