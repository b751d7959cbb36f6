#pragma once

#include "app/MIDIWatch.h"
#include "app/ModelTypes.h"
#include "app/SetupStep.h"
#include "mappings/MappingInstaller.h"
#include "sync/BridgeServer.h"

#include <QObject>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

// What the windows read of the application's model and what they may call.
// AppModel implements it; view tests implement it with a fake. Everything
// lives on the main thread.
//
// The model emits changed() after its state changed (at least on every
// three-second check); views then read the getters again. Computed members
// are evaluated anew on each call.
class AppModelInterface : public QObject {
    Q_OBJECT

public:
    using SettingsTab = App::SettingsTab;
    using IgnoredDevice = App::IgnoredDevice;
    using RouteRow = App::RouteRow;
    using Problem = App::Problem;
    using Status = App::Status;
    using CheckItem = App::CheckItem;

    // The outcome of the last install or restore.
    struct Message {
        std::string text;
        bool isError = false;
        bool operator==(const Message&) const = default;
    };

    using QObject::QObject;
    ~AppModelInterface() override;

    // ---- Published state ----------------------------------------------------

    // The bridge server's latest snapshot (an empty one before the first).
    virtual const BridgeServer::Snapshot& server() const = 0;
    // An install or restore runs.
    virtual bool busy() const = 0;
    // SoundSwitch is being quit and reopened by this application.
    virtual bool restartingSoundSwitch() const = 0;
    virtual bool soundSwitchRunning() const = 0;
    // SoundSwitch ran when the computer woke and hasn't been restarted since.
    virtual bool soundSwitchNeedsRestart() const = 0;
    // For the open project and the ticked device names; none without a
    // project or when planning failed.
    virtual const std::optional<MappingInstaller::Plan>& plan() const = 0;
    virtual const std::optional<std::string>& planError() const = 0;
    virtual bool projectUnreadable() const = 0;
    // The current step of a write while one runs.
    virtual const std::optional<std::string>& progress() const = 0;
    virtual const std::optional<Message>& message() const = 0;
    virtual void setMessage(std::optional<Message> message) = 0;
    // Newest first.
    virtual const std::vector<MappingInstaller::Backup>& backups() const = 0;
    // Oldest first, at most 200 lines.
    virtual const std::vector<std::string>& log() const = 0;
    virtual SettingsTab settingsTab() const = 0;
    virtual void setSettingsTab(SettingsTab tab) = 0;
    virtual bool openAtLogin() const = 0;
    // The user changed open-at-login once.
    virtual bool openAtLoginChosen() const = 0;
    virtual const std::optional<std::string>& loginError() const = 0;
    virtual void setLoginError(std::optional<std::string> error) = 0;
    virtual bool autoOpenAudioMIDISetup() const = 0;
    virtual void setAutoOpenAudioMIDISetup(bool on) = 0;
    virtual const std::vector<MIDIWatch::Source>& midiSources() const = 0;
    // Product names of the iPads on USB, sorted, each once.
    virtual const std::vector<std::string>& pluggedIPads() const = 0;
    virtual const std::vector<std::string>& usbIPadsNotEnabled() const = 0;
    // The ticked device names, in the order ticked.
    virtual const std::vector<std::string>& devices() const = 0;
    virtual const std::vector<std::string>& untickedNames() const = 0;
    // Lower-cased names the user ever unticked.
    virtual const std::set<std::string>& untickedRoutes() const = 0;
    virtual bool serverStarted() const = 0;
    virtual bool setupDone() const = 0;
    virtual void setSetupDone(bool done) = 0;
    // Only the setup window writes it: true while its content is on screen.
    virtual bool setupWindowOpen() const = 0;
    virtual void setSetupWindowOpen(bool open) = 0;
    // A step the setup window should show; it sets it back to none.
    virtual std::optional<SetupView::Step> setupStepRequest() const = 0;
    virtual void setSetupStepRequest(std::optional<SetupView::Step> step) = 0;

    // ---- Computed -----------------------------------------------------------

    virtual bool soundSwitchInstalled() const = 0;
    virtual std::optional<std::filesystem::path> project() const = 0;
    // Some problem blocks.
    virtual bool needsAttention() const = 0;
    virtual Status status() const = 0;
    virtual std::vector<Problem> problems() const = 0;
    virtual std::vector<CheckItem> checklist() const = 0;
    virtual std::vector<RouteRow> routeRows() const = 0;
    // The online routes over which Ostrel Pad is heard now.
    virtual std::vector<RouteRow> heardRoutes() const = 0;
    virtual bool reaches(const RouteRow& row) const = 0;
    virtual bool wasUnticked(const RouteRow& row) const = 0;
    // "USB-C and this Mac", … for a list of device names.
    virtual std::string connectionNames(const std::vector<std::string>& names) const = 0;
    // What a restart of the application must wait for; none when nothing.
    virtual std::optional<std::string> updateRestartBlocker() const = 0;

    // ---- Operations ---------------------------------------------------------

    virtual void refreshPlan() = 0;
    virtual void refreshBackups() = 0;
    virtual void refreshOpenAtLogin() = 0;
    virtual void setOpenAtLogin(bool on) = 0;
    virtual void perform(Problem::Action action) = 0;
    // Ticks every online route that is not yet in the project's mappings and
    // was never unticked.
    virtual void listRoutesInUse() = 0;
    virtual void setDevices(const std::vector<std::string>& names) = 0;
    virtual void setRoute(const std::string& device, bool enabled) = 0;
    virtual void startServer() = 0;
    virtual void openSoundSwitch() = 0;
    // Whether the system opened it.
    virtual bool openAudioMIDISetup() = 0;
    virtual void restartSoundSwitch() = 0;
    // Install and restore start the write and return at once; closing a
    // window doesn't stop them. Progress and outcome come back through
    // busy(), progress() and message().
    virtual void installNow(bool closingApproved) = 0;
    virtual void restoreNow(const MappingInstaller::Backup& backup, bool closingApproved) = 0;
    virtual void revealBackups() = 0;
    virtual void appendLog(const std::string& text) = 0;

Q_SIGNALS:
    // Coalesced: one signal for any change of the state above.
    void changed();
};
