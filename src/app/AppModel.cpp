#include "app/AppModel.h"

#include "app/AppLog.h"
#include "app/AppTexts.h"
#include "app/InstallerThread.h"
#include "app/PeriodicCheck.h"
#include "app/Problems.h"
#include "app/RouteRows.h"
#include "app/StatusChecklist.h"
#include "app/StatusPush.h"
#include "mappings/MIDIMap.h"
#include "platform/Text.h"
#include "platform/TimeStyle.h"
#include "system/FreeMemory.h"

#include <QCoreApplication>

#include <algorithm>
#include <ctime>
#include <mutex>
#include <system_error>
#include <utility>
#include <variant>

using namespace std::chrono_literals;
namespace Texts = AppTexts;

namespace {

// The calendar day in the local time zone, as one number.
std::int64_t localDay(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    return std::int64_t{local.tm_year} * 1000 + local.tm_yday;
}

namespace Key {
const std::string devices = "bridge.devices";
const std::string macRouteChecked = "bridge.macRouteChecked";
const std::string setupDone = "bridge.setupDone";
const std::string localNetworkAsked = "bridge.localNetworkAsked";
const std::string untickedRoutes = "bridge.untickedRoutes";
const std::string openAtLoginChosen = "bridge.openAtLoginChosen";
const std::string autoOpenAMS = "bridge.autoOpenAMS";
}  // namespace Key

constexpr auto checkInterval = 3s;

// What the server hands over on its thread until the main thread takes it:
// its log lines in order and, of its snapshots, only the newest, in the place
// where it arrived. However often the server publishes, the main thread runs
// one task for all that waits.
class ServerInbox {
public:
    using Item = std::variant<std::monostate, std::string, BridgeServer::Snapshot>;

    // Each answers whether the main thread is to be told: nothing was waiting.
    bool add(const std::string& line) {
        std::lock_guard lock(mutex_);
        items_.emplace_back(line);
        return items_.size() == 1;
    }
    bool add(const BridgeServer::Snapshot& snapshot) {
        std::lock_guard lock(mutex_);
        if (newest_) items_[*newest_] = std::monostate{};  // an older snapshot is not handled any more
        newest_ = items_.size();
        items_.emplace_back(snapshot);
        return items_.size() == 1;
    }
    std::vector<Item> take() {
        std::lock_guard lock(mutex_);
        newest_.reset();
        return std::exchange(items_, {});
    }

private:
    std::mutex mutex_;
    std::vector<Item> items_;
    std::optional<std::size_t> newest_;  // where in items_ the newest snapshot waits
};

bool anyBridgeKey(const Platform::Preferences& preferences) {
    const auto keys = preferences.keys();
    return std::any_of(keys.begin(), keys.end(), [](const std::string& key) { return key.starts_with("bridge."); });
}

}  // namespace

AppModel::AppModel(Services services, QObject* parent) : AppModelInterface(parent), services_(std::move(services)) {
    preferences_ = std::make_shared<Platform::Preferences>(services_.preferencesFile);
    preferences_->onDamagedFileKept([self = QPointer<AppModel>(this)](const std::filesystem::path& kept) {
        if (self) {
            self->appendLog(std::string(Texts::damagedPreferencesStart) + kept.string() +
                            std::string(Texts::damagedPreferencesEnd));
        }
    });
    // Whether this user ran the application before is decided from what was
    // stored before this start-up wrote anything.
    const bool storedBefore = anyBridgeKey(*preferences_);
    const QPointer<AppModel> self(this);

    // The owned services and the login item's state.
    state_.openAtLogin = services_.loginItem->enabled();
    updater_ = std::make_unique<Updater>(Updater::Services::live(preferences_, services_.timers));
    bridge_ = std::move(services_.server);
    midi_ = std::make_unique<MIDIWatch>(std::move(services_.midi));
    wake_ = std::move(services_.wake);

    // The ticked devices, once without the device name of this
    // computer's own route, which older versions ticked by themselves.
    std::vector<std::string> devices = preferences_->texts(Key::devices).value_or(std::vector<std::string>{});
    if (!preferences_->flag(Key::macRouteChecked)) {
        preferences_->setBoolean(Key::macRouteChecked, true);
        std::erase_if(devices, [](const std::string& name) {
            return Platform::Text::equalIgnoringCase(name, MIDIMap::deviceName);
        });
        preferences_->setTexts(Key::devices, devices);
    }
    state_.devices = std::move(devices);

    // An installation that was set up or used before may start its
    // server at once; a fresh one waits until the local network is asked for.
    state_.setupDone = preferences_->flag(Key::setupDone);
    if (!preferences_->contains(Key::localNetworkAsked)) {
        const bool usedBefore = state_.setupDone || storedBefore || [&] {
            std::error_code error;
            return std::filesystem::exists(services_.backupsRoot, error);
        }();
        preferences_->setBoolean(Key::localNetworkAsked, usedBefore);
    }
    state_.localNetworkAsked = preferences_->flag(Key::localNetworkAsked);

    const auto unticked = preferences_->texts(Key::untickedRoutes).value_or(std::vector<std::string>{});
    state_.untickedRoutes = std::set<std::string>(unticked.begin(), unticked.end());
    state_.openAtLoginChosen = preferences_->flag(Key::openAtLoginChosen);
    state_.autoOpenAudioMIDISetup = preferences_->boolean(Key::autoOpenAMS).value_or(true);

    // The server calls back on its own thread; what it hands over while a
    // task is already on its way waits for that task.
    const auto inbox = std::make_shared<ServerInbox>();
    const auto deliver = [self, inbox] {
        later(self, [inbox](AppModel& model) {
            for (const auto& item : inbox->take()) {
                if (const auto* line = std::get_if<std::string>(&item))
                    model.appendLog(*line);
                else if (const auto* snapshot = std::get_if<BridgeServer::Snapshot>(&item))
                    model.snapshotChanged(*snapshot);
            }
        });
    };
    bridge_->setCallbacks(
        [inbox, deliver](const std::string& line) {
            if (inbox->add(line)) deliver();
        },
        [inbox, deliver](const BridgeServer::Snapshot& snapshot) {
            if (inbox->add(snapshot)) deliver();
        });
    if (state_.localNetworkAsked) startServer();

    // The updater calls on the main thread, directly; its hooks are in
    // place before its start, which may already log.
    updater_->log = [self](const std::string& line) {
        if (self) self->appendLog(line);
    };
    updater_->restartBlocker = [self]() -> std::optional<std::string> {
        return self ? self->updateRestartBlocker() : std::nullopt;
    };
    updater_->connectedPads = [self] {
        std::set<std::int64_t> pads;
        if (self) {
            for (const auto& client : self->state_.server.clients) pads.insert(client.id);
        }
        return pads;
    };
    updater_->start();

    // The watcher lists its sources at once: a first list arrives as a task.
    midi_->onChange = [self](const std::vector<MIDIWatch::Source>& sources) {
        later(self, [sources](AppModel& model) { model.midiChanged(sources); });
    };
    midi_->start();
    if (midi_->error()) appendLog(*midi_->error());

    // Without a system bus there is no wake to hear of.
    wake_->start([self] { later(self, [](AppModel& model) { model.woke(); }); });

    state_.ignoredDevices = readIgnoredDevices().value_or(std::vector<IgnoredDevice>{});
    if (const auto line = App::ignoredDevicesStartupLine(state_.ignoredDevices)) appendLog(*line);

    // The first check comes one interval after start-up.
    internal_.checkDay = localDay(services_.now());
    refreshPlan();
    refreshBackups();
    timer_ = services_.timers();
    timer_->start(checkInterval, true, [self] {
        if (self) self->tick();
    });
}

AppModel::~AppModel() {
    // Flows still waiting end first, while everything they hold is there.
    waitingFlows_.end();
    // Nothing may start or arrive while the model goes: the check and the
    // wake signal stop first, then the server's thread, whose callbacks can
    // only have queued tasks that find the model gone.
    timer_.reset();
    wake_.reset();
    bridge_.reset();
    midi_.reset();
    updater_.reset();
}

void AppModel::later(const QPointer<AppModel>& model, std::function<void(AppModel&)> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    QMetaObject::invokeMethod(
        app,
        [model, work = std::move(work)] {
            if (AppModel* alive = model.data()) work(*alive);
        },
        Qt::QueuedConnection);
}

// Every change is announced once, in the next turn of the event loop.
void AppModel::announceChange() {
    if (internal_.changePending) return;
    internal_.changePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            internal_.changePending = false;
            Q_EMIT changed();
        },
        Qt::QueuedConnection);
}

const ModelState& AppModel::current() const {
    if (!internal_.answersHeld) {
        state_.project = project();
        state_.soundSwitchInstalled = soundSwitchInstalled();
    }
    return state_;
}

// ---- Setters ----------------------------------------------------------------

void AppModel::setMessage(std::optional<Message> message) {
    state_.message = std::move(message);
    announceChange();
}

void AppModel::setSettingsTab(SettingsTab tab) {
    state_.settingsTab = tab;
    announceChange();
}

void AppModel::setLoginError(std::optional<std::string> error) {
    state_.loginError = std::move(error);
    announceChange();
}

void AppModel::setAutoOpenAudioMIDISetup(bool on) {
    state_.autoOpenAudioMIDISetup = on;
    preferences_->setBoolean(Key::autoOpenAMS, on);
    announceChange();
}

void AppModel::setSetupDone(bool done) {
    state_.setupDone = done;
    preferences_->setBoolean(Key::setupDone, done);
    announceChange();
}

void AppModel::setSetupWindowOpen(bool open) {
    state_.setupWindowOpen = open;
    announceChange();
}

void AppModel::setSetupStepRequest(std::optional<SetupView::Step> step) {
    state_.setupStepRequest = step;
    announceChange();
}

void AppModel::storeDevices(std::vector<std::string> devices) {
    state_.devices = std::move(devices);
    preferences_->setTexts(Key::devices, state_.devices);
    announceChange();
}

void AppModel::storeUntickedRoutes(std::set<std::string> routes) {
    state_.untickedRoutes = std::move(routes);
    // A set has no order of its own: it is stored sorted.
    preferences_->setTexts(Key::untickedRoutes,
                           std::vector<std::string>(state_.untickedRoutes.begin(), state_.untickedRoutes.end()));
    announceChange();
}

void AppModel::storeLocalNetworkAsked(bool asked) {
    state_.localNetworkAsked = asked;
    preferences_->setBoolean(Key::localNetworkAsked, asked);
    announceChange();
}

void AppModel::storeOpenAtLoginChosen(bool chosen) {
    state_.openAtLoginChosen = chosen;
    preferences_->setBoolean(Key::openAtLoginChosen, chosen);
    announceChange();
}

// ---- Computed -----------------------------------------------------------------

bool AppModel::soundSwitchInstalled() const { return services_.opener->soundSwitchApplication().has_value(); }

std::optional<std::filesystem::path> AppModel::project() const {
    if (state_.server.project) return state_.server.project;
    return SoundSwitch::activeProject(*soundSwitch().preferences);
}

bool AppModel::needsAttention() const { return App::needsAttention(current()); }
AppModel::Status AppModel::status() const { return App::status(current()); }
std::vector<AppModel::Problem> AppModel::problems() const { return App::problems(current()); }
std::vector<AppModel::CheckItem> AppModel::checklist() const { return App::checklist(current()); }
std::vector<AppModel::RouteRow> AppModel::routeRows() const { return App::routeRows(current()); }
std::vector<AppModel::RouteRow> AppModel::heardRoutes() const { return App::heardRoutes(current()); }
bool AppModel::reaches(const RouteRow& row) const { return App::reaches(current(), row); }
bool AppModel::wasUnticked(const RouteRow& row) const { return App::wasUnticked(current(), row); }

std::string AppModel::connectionNames(const std::vector<std::string>& names) const {
    return App::connectionNames(current(), names);
}

std::optional<std::string> AppModel::updateRestartBlocker() const { return App::updateRestartBlocker(current()); }

// ---- Operations ---------------------------------------------------------------

void AppModel::appendLog(const std::string& text) {
    state_.log.push_back("[" + Platform::mediumTime(services_.now()) + "] " + Platform::Text::printable(text));
    if (state_.log.size() > logLimit)
        state_.log.erase(state_.log.begin(), state_.log.end() - static_cast<std::ptrdiff_t>(logLimit));
    announceChange();
}

// A plan that would read more than this is made off the main thread, so
// that a large or hostile project folder cannot hold up the windows.
constexpr std::uint64_t largePlanBytes = 4 << 20;

void AppModel::refreshPlan() {
    const bool wasRunning = std::exchange(state_.soundSwitchRunning, soundSwitch().processes->soundSwitchIsRunning());
    // The windows hear of it only when something they show changed.
    bool changed = wasRunning != state_.soundSwitchRunning;
    if (const auto folder = internal_.answersHeld ? state_.project : project()) {
        // Made again only when the files, the project or the names changed:
        // the same inputs give the same plan.
        PlanInputs inputs{*folder, state_.devices, MappingInstaller::recordableStamp(*folder)};
        if (internal_.plannedFor != inputs || !inputs.stamp.settled) {
            if (inputs.stamp.bytes() <= largePlanBytes) {
                PlanOutcome outcome = makePlan(inputs);
                applyPlan(std::move(inputs), std::move(outcome));
                changed = true;
            } else if (!internal_.planning && internal_.plannedFor != inputs) {
                planOffMainThread(std::move(inputs));
            }
        }
    } else {
        changed = changed || state_.plan || state_.planError != Texts::noProjectFound;
        state_.plan.reset();
        state_.planError = std::string(Texts::noProjectFound);
        internal_.plannedFor.reset();
    }
    if (changed) announceChange();
    pushStatus();
}

AppModel::PlanOutcome AppModel::makePlan(const PlanInputs& inputs) {
    try {
        return {MappingInstaller::plan(inputs.project, inputs.devices), std::nullopt};
    } catch (const std::exception& error) {
        return {std::nullopt, std::string(error.what())};
    }
}

void AppModel::applyPlan(PlanInputs inputs, PlanOutcome outcome) {
    state_.plan = std::move(outcome.plan);
    state_.planError = std::move(outcome.error);
    internal_.plannedFor = std::move(inputs);
}

// The plan is made on the installer thread from copies of its inputs; its
// outcome comes back as a main-thread task (dropped when the model is gone)
// and is published only if nothing changed meanwhile, else the plan is made
// anew. The published plan stays as it was until then; one plan at a time.
void AppModel::planOffMainThread(PlanInputs inputs) {
    internal_.planning = inputs;
    auto outcome = std::make_shared<PlanOutcome>();
    onInstallerThread([inputs = std::move(inputs), outcome] { *outcome = makePlan(inputs); },
                      [outcome](AppModel& model) { model.planMadeOffMainThread(std::move(*outcome)); });
}

void AppModel::planMadeOffMainThread(PlanOutcome outcome) {
    PlanInputs planned = std::move(*internal_.planning);
    internal_.planning.reset();
    const auto folder = project();
    if (folder && *folder == planned.project && state_.devices == planned.devices &&
        MappingInstaller::recordableStamp(*folder) == planned.stamp) {
        applyPlan(std::move(planned), std::move(outcome));
        announceChange();
        pushStatus();
    } else {
        refreshPlan();
    }
}

void AppModel::onInstallerThread(std::function<void()> job, std::function<void(AppModel&)> then) {
    App::installerThread().start([job = std::move(job), then = std::move(then), alive = QPointer<AppModel>(this)] {
        job();
        // A large plan allocates several times its file for a moment; that
        // memory goes back before the outcome is taken up.
        System::giveBackFreeMemory();
        later(alive, then);
    });
}

void AppModel::refreshBackups() {
    state_.backups = MappingInstaller::listBackups(installer());
    announceChange();
}

void AppModel::refreshOpenAtLogin() {
    state_.openAtLogin = services_.loginItem->enabled();
    announceChange();
}

void AppModel::setOpenAtLogin(bool on) {
    storeOpenAtLoginChosen(true);
    if (const auto failure = services_.loginItem->setEnabled(on)) {
        state_.loginError = App::loginErrorText(*failure);
    } else {
        state_.loginError.reset();
    }
    refreshOpenAtLogin();
}

void AppModel::perform(Problem::Action action) {
    using Action = Problem::Action;
    switch (action) {
    case Action::openSoundSwitch: openSoundSwitch(); break;
    case Action::openAudioMIDISetup: openAudioMIDISetup(); break;
    case Action::restartSoundSwitch: restartSoundSwitch(); break;
    case Action::openLocalNetworkSettings:
        if (!services_.opener->openLocalNetworkSettings())
            appendLog(std::string(Texts::couldntOpenLocalNetworkSettings));
        break;
    case Action::turnOnLocalNetwork: startServer(); break;
    case Action::continueSetup: setSetupStepRequest(SetupView::Step::localNetwork); break;
    case Action::details:
    case Action::install: break;  // the windows handle these themselves
    }
}

void AppModel::listRoutesInUse() {
    if (auto devices = App::devicesWithRoutesInUse(current())) setDevices(*devices);
}

void AppModel::setDevices(const std::vector<std::string>& names) {
    storeDevices(App::cleanedDevices(names));
    refreshPlan();
}

void AppModel::setRoute(const std::string& device, bool enabled) {
    App::DeviceChoice choice = App::routeChoice(current(), device, enabled);
    state_.untickedNames = std::move(choice.untickedNames);
    storeUntickedRoutes(std::move(choice.untickedRoutes));
    setDevices(choice.devices);
}

void AppModel::startServer() {
    if (!state_.localNetworkAsked) storeLocalNetworkAsked(true);
    if (state_.serverStarted) return;
    state_.serverStarted = true;
    announceChange();
    bridge_->start();
}

bool AppModel::openAudioMIDISetup() {
    const bool opened = services_.opener->openAudioMIDISetup();
    if (!opened) appendLog(std::string(Texts::couldntOpenAudioMIDISetup));
    return opened;
}

void AppModel::revealBackups() {
    std::error_code ignored;
    std::filesystem::create_directories(services_.backupsRoot, ignored);
    // Without a file manager the path is the next best thing.
    if (!services_.opener->revealFolder(services_.backupsRoot))
        appendLog(std::string(Texts::couldntShowBackups) + services_.backupsRoot.string() + ".");
}

// ---- The three-second check ---------------------------------------------------

void AppModel::tick() {
    // Which project is open and whether SoundSwitch is installed are asked
    // once per check; every derivation of the check reads these answers.
    const std::optional<std::filesystem::path> projectBefore = state_.project;
    const bool installedBefore = state_.soundSwitchInstalled;
    current();
    internal_.answersHeld = true;
    const struct Release {
        bool& held;
        ~Release() { held = false; }
    } release{internal_.answersHeld};

    midi_->refresh();
    checkUSB();
    checkIgnoredDevices();
    checkAfterSleep();
    refreshPlan();
    checkProject();
    // Each step above announces what it changed; a check that changed nothing
    // leaves the windows alone, unless a new day began: the dates they show
    // as "Today" or "Yesterday" are worded again.
    const std::int64_t day = localDay(services_.now());
    const bool newDay = day != internal_.checkDay;
    internal_.checkDay = day;
    if (newDay || state_.project != projectBefore || state_.soundSwitchInstalled != installedBefore) announceChange();
}

void AppModel::checkIgnoredDevices() {
    // A list that cannot be read just now (SoundSwitch rewriting its
    // preferences) keeps the last one instead of reading as emptied.
    auto devices = readIgnoredDevices();
    if (!devices || *devices == state_.ignoredDevices) return;
    for (const auto& line : App::ignoredDeviceLines(state_.ignoredDevices, *devices)) appendLog(line);
    state_.ignoredDevices = std::move(*devices);
    announceChange();
}

// SoundSwitch needs no restart any more once the process that slept is gone.
void AppModel::checkAfterSleep() {
    if (!state_.soundSwitchNeedsRestart || state_.restartingSoundSwitch) return;
    const auto running = soundSwitch().processes->runningSoundSwitch();
    // One process: the same pid started at the same moment (a pid can be reused).
    const auto same = [](const Platform::RunningApplication& a, const Platform::RunningApplication& b) {
        return static_cast<const System::ProcessIdentity&>(a) == b;
    };
    if (running.has_value() == internal_.sleptSoundSwitch.has_value() &&
        (!running || same(*running, *internal_.sleptSoundSwitch)))
        return;
    state_.soundSwitchNeedsRestart = false;
    internal_.sleptSoundSwitch.reset();
    appendLog(std::string(Texts::restartedAfterSleep));
}

void AppModel::checkProject() {
    const App::ProjectCheck check = App::projectCheck(current(), internal_.unreadableChecks);
    internal_.unreadableChecks = check.unreadableChecks;
    if (state_.projectUnreadable != check.projectUnreadable) {
        state_.projectUnreadable = check.projectUnreadable;
        announceChange();
    }
    if (check.logLine) appendLog(*check.logLine);
}

std::optional<std::vector<AppModel::IgnoredDevice>> AppModel::readIgnoredDevices() const {
    const auto entries = soundSwitch().preferences->ignoredMIDIDevicesIfReadable();
    if (!entries) {
        qCDebug(appLog) << "SoundSwitch's ignored MIDI devices are unreadable; the last list read stays";
        return std::nullopt;
    }
    return App::parseIgnoredDevices(*entries);
}

void AppModel::checkUSB() {
    std::vector<std::string> iPads = midi_->usbIPads();  // one look at USB for both lists
    const App::USBCheck check = App::checkUSB({
        .usbIPads = iPads,
        .withoutMIDI = midi_->usbIPadsWithoutMIDI(std::move(iPads)),
        .pending = internal_.usbIPadsPending,
        .notEnabled = state_.usbIPadsNotEnabled,
        .openedAudioMIDISetupFor = internal_.openedAudioMIDISetupFor,
        .autoOpenAudioMIDISetup = state_.autoOpenAudioMIDISetup,
    });
    const bool shownChanged =
        state_.pluggedIPads != check.pluggedIPads || state_.usbIPadsNotEnabled != check.notEnabled;
    state_.pluggedIPads = check.pluggedIPads;
    internal_.openedAudioMIDISetupFor = check.openedAudioMIDISetupFor;
    internal_.usbIPadsPending = check.pending;
    for (const auto& line : check.logLines) appendLog(line);
    // Said only once it opened. A failed opening is not remembered: the next
    // iPad may try again.
    if (!check.openFor.empty() && openAudioMIDISetup()) {
        appendLog(std::string(Texts::openingAudioMIDISetup));
        internal_.openedAudioMIDISetupFor.insert(check.openFor.begin(), check.openFor.end());
    }
    state_.usbIPadsNotEnabled = check.notEnabled;
    if (shownChanged) announceChange();
}

// ---- What arrives from outside ------------------------------------------------

void AppModel::snapshotChanged(const BridgeServer::Snapshot& snapshot) {
    const bool projectChanged = snapshot.project != state_.server.project;
    state_.server = snapshot;
    announceChange();
    if (projectChanged) refreshPlan();
}

void AppModel::woke() {
    auto running = soundSwitch().processes->runningSoundSwitch();
    if (!running) return;
    internal_.sleptSoundSwitch = std::move(running);
    state_.soundSwitchNeedsRestart = true;
    appendLog(std::string(Texts::macSleptLog));
    pushStatus();
}

void AppModel::midiChanged(const std::vector<MIDIWatch::Source>& sources) {
    const auto before = App::routeRows(current());
    state_.midiSources = sources;
    const auto after = App::routeRows(current());
    for (const auto& line : App::midiChangeLines(before, after)) appendLog(line);
    announceChange();
    pushStatus();
}

void AppModel::pushStatus() {
    std::optional<std::chrono::system_clock::time_point> launched;
    if (state_.soundSwitchRunning) {
        if (const auto running = soundSwitch().processes->runningSoundSwitch()) launched = running->launchDate;
    }
    BridgeStatus status = App::bridgeStatus(current(), launched, services_.bridgeVersion);
    // The server sends only a changed status too; an unchanged one need not cross to its thread.
    if (status == internal_.lastStatus) return;
    internal_.lastStatus = status;
    bridge_->setStatus(status);
}
