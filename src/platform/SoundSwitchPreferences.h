#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

// SoundSwitch's own preferences, read only. Every call reads them afresh, so a
// value SoundSwitch saved a moment ago is seen. A value of another type than
// the one asked for reads as absent.
class SoundSwitchPreferences {
public:
    virtual ~SoundSwitchPreferences() = default;

    // "SoundSwitchPath": the open project's folder as SoundSwitch wrote it
    // (possibly starting with a tilde), unchanged.
    virtual std::optional<std::string> soundSwitchPath() const = 0;

    // "PerformanceSceneIndex": the current venue.
    virtual std::optional<std::int64_t> performanceSceneIndex() const = 0;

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

private:
    std::filesystem::path file_;
};

// <generic config>/com.soundswitch.SoundSwitch.plist
std::filesystem::path soundSwitchPreferencesFile();

}  // namespace Platform
