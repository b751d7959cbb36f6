#pragma once

#include <filesystem>
#include <optional>

namespace Platform {

// Finds and opens the applications, settings and folders the user is sent to.
class Opener {
public:
    virtual ~Opener() = default;

    // Where SoundSwitch is installed; none when it is not.
    virtual std::optional<std::filesystem::path> soundSwitchApplication() const = 0;
    // Whether the MIDI settings application was opened.
    virtual bool openAudioMIDISetup() = 0;
    // Whether the system's local-network privacy settings were opened.
    virtual bool openLocalNetworkSettings() = 0;
    // Shows a folder in the file manager; whether that worked.
    virtual bool revealFolder(const std::filesystem::path& folder) = 0;
};

// This desktop: SoundSwitch by its desktop entry "com.soundswitch.SoundSwitch.desktop",
// else its executable at the usual place. There is no MIDI settings
// application and no local-network privacy pane to open here.
class DesktopOpener final : public Opener {
public:
    std::optional<std::filesystem::path> soundSwitchApplication() const override;
    bool openAudioMIDISetup() override { return false; }
    bool openLocalNetworkSettings() override { return false; }
    bool revealFolder(const std::filesystem::path& folder) override;
};

}  // namespace Platform
