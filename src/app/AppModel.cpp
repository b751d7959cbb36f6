#include "app/AppModel.h"

#include "app/AppTexts.h"
#include "app/PeriodicCheck.h"
#include "app/Problems.h"
#include "app/RouteRows.h"
#include "app/StatusChecklist.h"
#include "app/StatusPush.h"
#include "mappings/MIDIMap.h"
#include "platform/Text.h"
#include "platform/TimeStyle.h"

#include <QCoreApplication>

#include <algorithm>
#include <system_error>

using namespace std::chrono_literals;
namespace Texts = AppTexts;

namespace {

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

bool anyBridgeKey(const Platform::Preferences& preferences) {
    const auto keys = preferences.keys();
    return std::any_of(keys.begin(), keys.end(), [](const std::string& key) { return key.starts_with("bridge."); });
}

// Control characters would break a log line apart or hide part of it.
std::string printableLine(const std::string& text) {
    const std::string valid = Text::repairedUtf8(text);
    std::string line;
    line.reserve(valid.size());
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const auto byte = static_cast<unsigned char>(valid[i]);
        if (byte < 0x20 || byte == 0x7F) continue;
        // U+0080 to U+009F: C2 80 to C2 9F.
        if (byte == 0xC2 && i + 1 < valid.size()) {
            const auto next = static_cast<unsigned char>(valid[i + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                ++i;
                continue;
            }
        }
        line += valid[i];
    }
    return line;
}

}  // namespace

AppModel::AppModel(Services services, QObject* parent) : AppModelInterface(parent), services_(std::move(services)) {
    preferences_ = std::make_shared<Platform::Preferences>(services_.preferencesFile);
    // Whether this user ran the application before is decided from what was
    // stored before this start-up wrote anything.
    const bool storedBefore = anyBridgeKey(*preferences_);
    const QPointer<AppModel> self(this);

    // The owned services and the login item's state.
    openAtLogin_ = services_.loginItem->enabled();
    updater_ = std::make_unique<Updater>(Updater::Services::live(preferences_, services_.timers));
    bridge_ = std::move(services_.server);
    midi_ = std::make_unique<MIDIWatch>(std::move(services_.midi));
    wake_ = std::move(services_.wake);

    // The ticked devices, once without the device name of this
    // computer's own route, which older versions ticked by themselves.
    std::vector<std::string> devices = preferences_->texts(Key::devices).value_or(std::vector<std::string>{});
    if (preferences_->boolean(Key::macRouteChecked) != true) {
        preferences_->setBoolean(Key::macRouteChecked, true);
        std::erase_if(devices,
                      [](const std::string& name) { return Text::equalIgnoringCase(name, MIDIMap::deviceName); });
        preferences_->setTexts(Key::devices, devices);
    }
    devices_ = std::move(devices);

    // An installation that was set up or used before may start its
    // server at once; a fresh one waits until the local network is asked for.
    setupDone_ = preferences_->flag(Key::setupDone);
    if (!preferences_->contains(Key::localNetworkAsked)) {
        const bool usedBefore = setupDone_ || storedBefore || [&] {
            std::error_code error;
            return std::filesystem::exists(installer().backupsRoot, error);
        }();
        preferences_->setBoolean(Key::localNetworkAsked, usedBefore);
    }
    localNetworkAsked_ = preferences_->flag(Key::localNetworkAsked);

    const auto unticked = preferences_->texts(Key::untickedRoutes).value_or(std::vector<std::string>{});
    untickedRoutes_ = std::set<std::string>(unticked.begin(), unticked.end());
    openAtLoginChosen_ = preferences_->flag(Key::openAtLoginChosen);
    autoOpenAudioMIDISetup_ = preferences_->boolean(Key::autoOpenAMS).value_or(true);

    // The server calls back on its own thread.
    bridge_->setCallbacks(
        [self](const std::string& line) { later(self, [line](AppModel& model) { model.appendLog(line); }); },
        [self](const BridgeServer::Snapshot& snapshot) {
            later(self, [snapshot](AppModel& model) { model.snapshotChanged(snapshot); });
        });
    if (localNetworkAsked_) startServer();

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
            for (const auto& client : self->server_.clients) pads.insert(client.id);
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

    ignoredDevices_ = readIgnoredDevices().value_or(std::vector<IgnoredDevice>{});
    if (const auto line = App::ignoredDevicesStartupLine(ignoredDevices_)) appendLog(*line);

    // The first check comes one interval after start-up.
    refreshPlan();
    refreshBackups();
    timer_ = services_.timers();
    timer_->start(checkInterval, true, [self] {
        if (self) self->tick();
    });
}

AppModel::~AppModel() {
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
    if (changePending_) return;
    changePending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            changePending_ = false;
            Q_EMIT changed();
        },
        Qt::QueuedConnection);
}

ModelState AppModel::state() const {
    ModelState state;
    state.server = server_;
    state.project = project();
    state.plan = plan_;
    state.planError = planError_;
    state.soundSwitchInstalled = soundSwitchInstalled();
    state.soundSwitchRunning = soundSwitchRunning_;
    state.soundSwitchNeedsRestart = soundSwitchNeedsRestart_;
    state.restartingSoundSwitch = restartingSoundSwitch_;
    state.busy = busy_;
    state.projectUnreadable = projectUnreadable_;
    state.serverStarted = serverStarted_;
    state.setupWindowOpen = setupWindowOpen_;
    state.midiSources = midiSources_;
    state.pluggedIPads = pluggedIPads_;
    state.usbIPadsNotEnabled = usbIPadsNotEnabled_;
    state.devices = devices_;
    state.untickedNames = untickedNames_;
    state.untickedRoutes = untickedRoutes_;
    state.ignoredDevices = ignoredDevices_;
    return state;
}

// ---- Setters ----------------------------------------------------------------

void AppModel::setMessage(std::optional<Message> message) {
    message_ = std::move(message);
    announceChange();
}

void AppModel::setSettingsTab(SettingsTab tab) {
    settingsTab_ = tab;
    announceChange();
}

void AppModel::setLoginError(std::optional<std::string> error) {
    loginError_ = std::move(error);
    announceChange();
}

void AppModel::setAutoOpenAudioMIDISetup(bool on) {
    autoOpenAudioMIDISetup_ = on;
    preferences_->setBoolean(Key::autoOpenAMS, on);
    announceChange();
}

void AppModel::setSetupDone(bool done) {
    setupDone_ = done;
    preferences_->setBoolean(Key::setupDone, done);
    announceChange();
}

void AppModel::setSetupWindowOpen(bool open) {
    setupWindowOpen_ = open;
    announceChange();
}

void AppModel::setSetupStepRequest(std::optional<SetupView::Step> step) {
    setupStepRequest_ = step;
    announceChange();
}

void AppModel::storeDevices(std::vector<std::string> devices) {
    devices_ = std::move(devices);
    preferences_->setTexts(Key::devices, devices_);
    announceChange();
}

void AppModel::storeUntickedRoutes(std::set<std::string> routes) {
    untickedRoutes_ = std::move(routes);
    // A set has no order of its own: it is stored sorted.
    preferences_->setTexts(Key::untickedRoutes,
                           std::vector<std::string>(untickedRoutes_.begin(), untickedRoutes_.end()));
    announceChange();
}

void AppModel::storeLocalNetworkAsked(bool asked) {
    localNetworkAsked_ = asked;
    preferences_->setBoolean(Key::localNetworkAsked, asked);
    announceChange();
}

void AppModel::storeOpenAtLoginChosen(bool chosen) {
    openAtLoginChosen_ = chosen;
    preferences_->setBoolean(Key::openAtLoginChosen, chosen);
    announceChange();
}

// ---- Computed -----------------------------------------------------------------

bool AppModel::soundSwitchInstalled() const { return services_.opener->soundSwitchApplication().has_value(); }

std::optional<std::filesystem::path> AppModel::project() const {
    if (server_.project) return server_.project;
    return MappingInstaller::activeProject(installer());
}

bool AppModel::needsAttention() const { return App::needsAttention(state()); }
AppModel::Status AppModel::status() const { return App::status(state()); }
std::vector<AppModel::Problem> AppModel::problems() const { return App::problems(state()); }
std::vector<AppModel::CheckItem> AppModel::checklist() const { return App::checklist(state()); }
std::vector<AppModel::RouteRow> AppModel::routeRows() const { return App::routeRows(state()); }
std::vector<AppModel::RouteRow> AppModel::heardRoutes() const { return App::heardRoutes(state()); }
bool AppModel::reaches(const RouteRow& row) const { return App::reaches(state(), row); }
bool AppModel::wasUnticked(const RouteRow& row) const { return App::wasUnticked(state(), row); }

std::string AppModel::connectionNames(const std::vector<std::string>& names) const {
    return App::connectionNames(state(), names);
}

std::optional<std::string> AppModel::updateRestartBlocker() const { return App::updateRestartBlocker(state()); }

// ---- Operations ---------------------------------------------------------------

void AppModel::appendLog(const std::string& text) {
    log_.push_back("[" + Platform::mediumTime(installer().now()) + "] " + printableLine(text));
    if (log_.size() > logLimit) log_.erase(log_.begin(), log_.end() - static_cast<std::ptrdiff_t>(logLimit));
    announceChange();
}

void AppModel::refreshPlan() {
    soundSwitchRunning_ = MappingInstaller::soundSwitchIsRunning(installer());
    if (const auto folder = project()) {
        try {
            plan_ = MappingInstaller::plan(*folder, devices_);
            planError_.reset();
        } catch (const std::exception& error) {
            plan_.reset();
            planError_ = error.what();
        }
    } else {
        plan_.reset();
        planError_ = std::string(Texts::noProjectFound);
    }
    announceChange();
    pushStatus();
}

void AppModel::refreshBackups() {
    backups_ = MappingInstaller::listBackups(installer());
    announceChange();
}

void AppModel::refreshOpenAtLogin() {
    openAtLogin_ = services_.loginItem->enabled();
    announceChange();
}

void AppModel::setOpenAtLogin(bool on) {
    storeOpenAtLoginChosen(true);
    if (const auto failure = services_.loginItem->setEnabled(on)) {
        loginError_ = App::loginErrorText(*failure);
    } else {
        loginError_.reset();
    }
    refreshOpenAtLogin();
}

void AppModel::perform(Problem::Action action) {
    using Action = Problem::Action;
    switch (action) {
    case Action::openSoundSwitch: openSoundSwitch(); break;
    case Action::openAudioMIDISetup: openAudioMIDISetup(); break;
    case Action::restartSoundSwitch: restartSoundSwitch(); break;
    case Action::openLocalNetworkSettings: services_.opener->openLocalNetworkSettings(); break;
    case Action::turnOnLocalNetwork: startServer(); break;
    case Action::continueSetup: setSetupStepRequest(SetupView::Step::localNetwork); break;
    case Action::details:
    case Action::install: break;  // the windows handle these themselves
    }
}

void AppModel::listRoutesInUse() {
    if (auto devices = App::devicesWithRoutesInUse(state())) setDevices(*devices);
}

void AppModel::setDevices(const std::vector<std::string>& names) {
    storeDevices(App::cleanedDevices(names));
    refreshPlan();
}

void AppModel::setRoute(const std::string& device, bool enabled) {
    App::DeviceChoice choice = App::routeChoice(state(), device, enabled);
    untickedNames_ = std::move(choice.untickedNames);
    storeUntickedRoutes(std::move(choice.untickedRoutes));
    setDevices(choice.devices);
}

void AppModel::startServer() {
    if (!localNetworkAsked_) storeLocalNetworkAsked(true);
    if (serverStarted_) return;
    serverStarted_ = true;
    announceChange();
    bridge_->start();
}

bool AppModel::openAudioMIDISetup() { return services_.opener->openAudioMIDISetup(); }

void AppModel::revealBackups() {
    std::error_code ignored;
    std::filesystem::create_directories(installer().backupsRoot, ignored);
    services_.opener->revealFolder(installer().backupsRoot);
}

// ---- The three-second check ---------------------------------------------------

void AppModel::tick() {
    midi_->refresh();
    checkUSB();
    checkIgnoredDevices();
    checkAfterSleep();
    refreshPlan();
    checkProject();
    announceChange();
}

void AppModel::checkIgnoredDevices() {
    // A list that cannot be read just now (SoundSwitch rewriting its
    // preferences) keeps the last one instead of reading as emptied.
    auto devices = readIgnoredDevices();
    if (!devices || *devices == ignoredDevices_) return;
    for (const auto& line : App::ignoredDeviceLines(ignoredDevices_, *devices)) appendLog(line);
    ignoredDevices_ = std::move(*devices);
    announceChange();
}

// SoundSwitch needs no restart any more once the process that slept is gone.
void AppModel::checkAfterSleep() {
    if (!soundSwitchNeedsRestart_ || restartingSoundSwitch_) return;
    const auto running = MappingInstaller::runningSoundSwitch(installer());
    // One process: the same pid started at the same moment (a pid can be reused).
    const auto same = [](const Platform::RunningApplication& a, const Platform::RunningApplication& b) {
        return static_cast<const System::ProcessIdentity&>(a) == b;
    };
    if (running.has_value() == sleptSoundSwitch_.has_value() && (!running || same(*running, *sleptSoundSwitch_)))
        return;
    soundSwitchNeedsRestart_ = false;
    sleptSoundSwitch_.reset();
    appendLog(std::string(Texts::restartedAfterSleep));
}

void AppModel::checkProject() {
    const App::ProjectCheck check = App::projectCheck(state(), unreadableChecks_);
    unreadableChecks_ = check.unreadableChecks;
    projectUnreadable_ = check.projectUnreadable;
    if (check.logLine) appendLog(*check.logLine);
}

std::optional<std::vector<AppModel::IgnoredDevice>> AppModel::readIgnoredDevices() const {
    const auto entries = installer().preferences->ignoredMIDIDevicesIfReadable();
    if (!entries) return std::nullopt;
    return App::parseIgnoredDevices(*entries);
}

void AppModel::checkUSB() {
    const App::USBCheck check = App::checkUSB({
        .usbIPads = midi_->usbIPads(),
        .withoutMIDI = midi_->usbIPadsWithoutMIDI(),
        .pending = usbIPadsPending_,
        .notEnabled = usbIPadsNotEnabled_,
        .openedAudioMIDISetupFor = openedAudioMIDISetupFor_,
        .autoOpenAudioMIDISetup = autoOpenAudioMIDISetup_,
    });
    pluggedIPads_ = check.pluggedIPads;
    openedAudioMIDISetupFor_ = check.openedAudioMIDISetupFor;
    usbIPadsPending_ = check.pending;
    for (const auto& line : check.logLines) appendLog(line);
    // A failed opening is not remembered: the next iPad may try again.
    if (!check.openFor.empty() && services_.opener->openAudioMIDISetup()) {
        openedAudioMIDISetupFor_.insert(check.openFor.begin(), check.openFor.end());
    }
    usbIPadsNotEnabled_ = check.notEnabled;
    announceChange();
}

// ---- What arrives from outside ------------------------------------------------

void AppModel::snapshotChanged(const BridgeServer::Snapshot& snapshot) {
    const bool projectChanged = snapshot.project != server_.project;
    server_ = snapshot;
    announceChange();
    if (projectChanged) refreshPlan();
}

void AppModel::woke() {
    auto running = MappingInstaller::runningSoundSwitch(installer());
    if (!running) return;
    sleptSoundSwitch_ = std::move(running);
    soundSwitchNeedsRestart_ = true;
    appendLog(std::string(Texts::macSleptLog));
    pushStatus();
}

void AppModel::midiChanged(const std::vector<MIDIWatch::Source>& sources) {
    const auto before = App::routeRows(state());
    midiSources_ = sources;
    const auto after = App::routeRows(state());
    for (const auto& line : App::midiChangeLines(before, after)) appendLog(line);
    announceChange();
    pushStatus();
}

void AppModel::pushStatus() {
    std::optional<std::chrono::system_clock::time_point> launched;
    if (soundSwitchRunning_) {
        if (const auto running = MappingInstaller::runningSoundSwitch(installer())) launched = running->launchDate;
    }
    BridgeStatus status = App::bridgeStatus(state(), launched, services_.bridgeVersion);
    // The server sends only a changed status too; an unchanged one need not cross to its thread.
    if (status == lastStatus_) return;
    lastStatus_ = status;
    bridge_->setStatus(status);
}
