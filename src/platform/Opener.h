#pragma once

#include <filesystem>
#include <optional>
#include <string>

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
    // Starts an application: a desktop entry, an "….app" folder or an
    // executable. None when it started, else why not.
    virtual std::optional<std::string> openApplication(const std::filesystem::path& application) = 0;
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
    // A desktop entry runs its Exec line, split into an argument list with
    // its field codes left out; nothing goes through a shell.
    std::optional<std::string> openApplication(const std::filesystem::path& application) override;
};

}  // namespace Platform
