#pragma once

#include "app/MIDIWatch.h"
#include "app/ModelState.h"
#include "app/ModelTypes.h"
#include "app/SetupStep.h"
#include "mappings/MappingInstaller.h"
#include "sync/BridgeServer.h"

#include <QCoro/QCoroTask>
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
// three-second check); views then read the getters again. The published
// getters are references into the model's one ModelState (its fields say
// what each means); computed members are evaluated anew on each call.
class AppModelInterface : public QObject {
    Q_OBJECT

public:
    using SettingsTab = App::SettingsTab;
    using IgnoredDevice = App::IgnoredDevice;
    using RouteRow = App::RouteRow;
    using Problem = App::Problem;
    using Status = App::Status;
    using CheckItem = App::CheckItem;
    using Message = App::Message;

    using QObject::QObject;
    ~AppModelInterface() override;

    // ---- Published state: references into the model's one ModelState --------

    const BridgeServer::Snapshot& server() const { return publishedState().server; }
    bool busy() const { return publishedState().busy; }
    bool restartingSoundSwitch() const { return publishedState().restartingSoundSwitch; }
    bool soundSwitchRunning() const { return publishedState().soundSwitchRunning; }
    bool soundSwitchNeedsRestart() const { return publishedState().soundSwitchNeedsRestart; }
    const std::optional<MappingInstaller::Plan>& plan() const { return publishedState().plan; }
    const std::optional<std::string>& planError() const { return publishedState().planError; }
    bool projectUnreadable() const { return publishedState().projectUnreadable; }
    const std::optional<std::string>& progress() const { return publishedState().progress; }
    const std::optional<Message>& message() const { return publishedState().message; }
    const std::vector<MappingInstaller::Backup>& backups() const { return publishedState().backups; }
    const std::vector<std::string>& log() const { return publishedState().log; }
    SettingsTab settingsTab() const { return publishedState().settingsTab; }
    bool openAtLogin() const { return publishedState().openAtLogin; }
    bool openAtLoginChosen() const { return publishedState().openAtLoginChosen; }
    const std::optional<std::string>& loginError() const { return publishedState().loginError; }
    bool autoOpenAudioMIDISetup() const { return publishedState().autoOpenAudioMIDISetup; }
    const std::vector<MIDIWatch::Source>& midiSources() const { return publishedState().midiSources; }
    const std::vector<std::string>& pluggedIPads() const { return publishedState().pluggedIPads; }
    const std::vector<std::string>& usbIPadsNotEnabled() const { return publishedState().usbIPadsNotEnabled; }
    const std::vector<std::string>& devices() const { return publishedState().devices; }
    const std::vector<std::string>& untickedNames() const { return publishedState().untickedNames; }
    const std::set<std::string>& untickedRoutes() const { return publishedState().untickedRoutes; }
    bool serverStarted() const { return publishedState().serverStarted; }
    bool localNetworkAsked() const { return publishedState().localNetworkAsked; }
    bool setupDone() const { return publishedState().setupDone; }
    bool setupWindowOpen() const { return publishedState().setupWindowOpen; }
    std::optional<SetupView::Step> setupStepRequest() const { return publishedState().setupStepRequest; }
    const std::vector<IgnoredDevice>& ignoredDevices() const { return publishedState().ignoredDevices; }

    // The setters of what the windows may change.
    virtual void setMessage(std::optional<Message> message) = 0;
    virtual void setSettingsTab(SettingsTab tab) = 0;
    virtual void setLoginError(std::optional<std::string> error) = 0;
    virtual void setAutoOpenAudioMIDISetup(bool on) = 0;
    virtual void setSetupDone(bool done) = 0;
    virtual void setSetupWindowOpen(bool open) = 0;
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
    // busy(), progress() and message(). The install's task ends when the
    // install has returned: a page that started one may wait for it, and
    // dropping the task leaves the install running.
    virtual QCoro::Task<> installNow(bool closingApproved) = 0;
    virtual void restoreNow(const MappingInstaller::Backup& backup, bool closingApproved) = 0;
    virtual void revealBackups() = 0;
    virtual void appendLog(const std::string& text) = 0;

Q_SIGNALS:
    // Coalesced: one signal for any change of the state above.
    void changed();

protected:
    // The state the published getters read. Its project and
    // soundSwitchInstalled may be as old as the last derivation: project()
    // and soundSwitchInstalled() ask afresh.
    virtual const ModelState& publishedState() const = 0;
};
