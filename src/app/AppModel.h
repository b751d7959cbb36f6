#pragma once

#include "app/AppModelInterface.h"
#include "app/AppModelServices.h"
#include "app/ModelState.h"
#include "platform/Preferences.h"
#include "system/WaitingFlows.h"
#include "update/Updater.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The application's one model: it owns the updater, the bridge server and the
// MIDI watcher, keeps the state the windows show, runs the three-second check
// and tells the Pads the status. Lives on the main thread. Everything that
// reaches it from elsewhere (the server's thread, the watcher, the wake
// signal) arrives as a main-thread task that does nothing once the model is
// gone. changed() is emitted once per event-loop turn in which something was
// assigned, and after every check.
//
// The write flows (install, restore, restarting and opening SoundSwitch) are
// in AppModelFlows.cpp.
class AppModel final : public AppModelInterface {
    Q_OBJECT

public:
    using Services = AppModelServices;

    // Starts up with these services (AppModelServices::live() for the real ones).
    explicit AppModel(Services services, QObject* parent = nullptr);
    // Ends the flows still waiting, then stops the check, the wake signal and
    // the server's thread, so that nothing calls into the model while it goes.
    ~AppModel() override;

    Updater& updater() { return *updater_; }

    // ---- Setters ------------------------------------------------------------

    void setMessage(std::optional<Message> message) override;
    void setSettingsTab(SettingsTab tab) override;
    void setLoginError(std::optional<std::string> error) override;
    void setAutoOpenAudioMIDISetup(bool on) override;
    void setSetupDone(bool done) override;
    void setSetupWindowOpen(bool open) override;
    void setSetupStepRequest(std::optional<SetupView::Step> step) override;

    // ---- Computed -----------------------------------------------------------

    bool soundSwitchInstalled() const override;
    std::optional<std::filesystem::path> project() const override;
    bool needsAttention() const override;
    Status status() const override;
    std::vector<Problem> problems() const override;
    std::vector<CheckItem> checklist() const override;
    std::vector<RouteRow> routeRows() const override;
    std::vector<RouteRow> heardRoutes() const override;
    bool reaches(const RouteRow& row) const override;
    bool wasUnticked(const RouteRow& row) const override;
    std::string connectionNames(const std::vector<std::string>& names) const override;
    std::optional<std::string> updateRestartBlocker() const override;

    // ---- Operations ---------------------------------------------------------

    void refreshPlan() override;
    void refreshBackups() override;
    void refreshOpenAtLogin() override;
    void setOpenAtLogin(bool on) override;
    void perform(Problem::Action action) override;
    void listRoutesInUse() override;
    void setDevices(const std::vector<std::string>& names) override;
    void setRoute(const std::string& device, bool enabled) override;
    void startServer() override;
    bool openAudioMIDISetup() override;
    void revealBackups() override;
    void appendLog(const std::string& text) override;

    // The write flows (AppModelFlows.cpp).
    void openSoundSwitch() override;
    void restartSoundSwitch() override;
    QCoro::Task<> installNow(bool closingApproved) override;
    void restoreNow(const MappingInstaller::Backup& backup, bool closingApproved) override;
    // Asks the running SoundSwitch to quit; does not wait.
    void quitSoundSwitch();

    // At most this many log lines are kept.
    static constexpr std::size_t logLimit = 200;

private:
    // What a plan is made from: equal inputs give an equal plan.
    struct PlanInputs {
        std::filesystem::path project;
        std::vector<std::string> devices;
        MappingInstaller::RecordableStamp stamp;
        bool operator==(const PlanInputs&) const = default;
    };
    struct PlanOutcome {
        std::optional<MappingInstaller::Plan> plan;
        std::optional<std::string> error;
    };
    static PlanOutcome makePlan(const PlanInputs& inputs);
    void applyPlan(PlanInputs inputs, PlanOutcome outcome);
    void planOffMainThread(PlanInputs inputs);
    void planMadeOffMainThread(PlanOutcome outcome);

    // Runs `work` with the model in a later main-thread task, unless the model is gone by then.
    static void later(const QPointer<AppModel>& model, std::function<void(AppModel&)> work);
    // Runs `job` on the installer thread, gives back the memory it freed, then
    // runs `then` as later() does. The job must not touch the model: it may
    // end after the model is gone.
    void onInstallerThread(std::function<void()> job, std::function<void(AppModel&)> then);

    const ModelState& publishedState() const override { return state_; }
    // The state with its two answers from the machine asked afresh, as every
    // derivation reads it.
    const ModelState& current() const;
    void announceChange();

    // The three-second check and the handlers of what arrives from outside.
    void tick();
    void snapshotChanged(const BridgeServer::Snapshot& snapshot);
    void woke();
    void midiChanged(const std::vector<MIDIWatch::Source>& sources);
    void checkUSB();
    void checkIgnoredDevices();
    void checkAfterSleep();
    void checkProject();
    void pushStatus();
    // None while SoundSwitch's preferences cannot be read.
    std::optional<std::vector<IgnoredDevice>> readIgnoredDevices() const;

    // Preference-backed fields: each assignment writes its key.
    void storeDevices(std::vector<std::string> devices);
    void storeUntickedRoutes(std::set<std::string> routes);
    void storeLocalNetworkAsked(bool asked);
    void storeOpenAtLoginChosen(bool chosen);

    // Runs `body` with SoundSwitch closed, or refuses (AppModelFlows.cpp). The
    // body is taken by reference: g++ 12 destroys temporaries of a co_await
    // expression twice, so callers hand in a named one.
    QCoro::Task<> withSoundSwitchClosed(bool closingApproved, const std::function<QCoro::Task<>()>& body);
    // The pieces of the write flows (AppModelFlows.cpp). write() holds `busy`
    // around the body run with SoundSwitch closed.
    QCoro::Task<> write(bool closingApproved, const std::function<QCoro::Task<>()>& body);
    void writeFailed(std::string_view logStart, const std::exception& error);
    QCoro::Task<> install(bool closingApproved);
    QCoro::Task<> restore(MappingInstaller::Backup backup, bool closingApproved);
    QCoro::Task<> restart(Platform::RunningApplication app, std::filesystem::path reopen);
    QCoro::Task<bool> quitSoundSwitchAndWait(const Platform::RunningApplication& app);
    QCoro::Task<> delay(std::chrono::milliseconds interval);
    // Does `work` on the installer thread and resumes with its result, or
    // throws what it threw (AppModelFlows.cpp).
    template <typename Result>
    QCoro::Task<Result> installerWork(const std::function<Result()>& work);
    // After a write: the plan made again and the backups listed again.
    QCoro::Task<> refreshAfterWrite();
    bool openSoundSwitch(const std::filesystem::path& application);
    std::filesystem::path reopenPath(const Platform::RunningApplication& app) const;
    bool isOpenInSoundSwitch(const std::filesystem::path& project) const;

    const SoundSwitch::Services& soundSwitch() const { return services_.soundSwitch; }
    MappingInstaller::Environment installer() const {
        return {services_.soundSwitch.processes, services_.backupsRoot, services_.now};
    }

    Services services_;
    std::shared_ptr<Platform::Preferences> preferences_;

    // Written by the setters and handlers only; current() refreshes project
    // and soundSwitchInstalled in it, hence mutable.
    mutable ModelState state_;

    // What the model keeps for itself and does not publish.
    struct Internal {
        std::int64_t unreadableChecks = 0;
        std::vector<std::string> usbIPadsPending;
        std::set<std::string> openedAudioMIDISetupFor;
        // The SoundSwitch process that was running when the computer woke.
        std::optional<Platform::RunningApplication> sleptSoundSwitch;
        // The status last handed to the server.
        std::optional<BridgeStatus> lastStatus;
        // What the published plan (or plan error) was made from, and what a
        // plan being made off the main thread is made from.
        std::optional<PlanInputs> plannedFor;
        std::optional<PlanInputs> planning;
        bool changePending = false;
        // During a check: current() reads the project and the installed
        // answer taken at its start instead of asking again.
        bool answersHeld = false;
        // The local calendar day of the last check: the windows word dates
        // relative to it ("Today", "Yesterday").
        std::int64_t checkDay = 0;
    };
    Internal internal_;
    // The flows waiting for a delay or for the installer thread, resumed in a
    // later main-thread task; those still waiting when the model goes end with it.
    System::WaitingFlows waitingFlows_;

    // The owned services, made in this order and let go in the reverse one.
    std::unique_ptr<Updater> updater_;
    std::unique_ptr<ModelServer> bridge_;
    std::unique_ptr<MIDIWatch> midi_;
    std::unique_ptr<Platform::WakeNotifier> wake_;
    std::unique_ptr<Platform::Timer> timer_;
};
