#include "app/AppModel.h"

#include "app/AppTexts.h"
#include "platform/TimeStyle.h"
#include "system/Strings.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <system_error>

// The write flows: opening, quitting and restarting SoundSwitch, and installs
// and restores with SoundSwitch closed. SoundSwitch rewrites its project while
// it runs, so the files are written only while it is closed. Every flow runs
// on the main thread and suspends while it waits for SoundSwitch to quit and
// while the installer thread does its file work (a plan, backup or restore of
// a large project takes seconds, and the windows go on meanwhile); `busy` and
// `restartingSoundSwitch` are set before the first suspension, and they are
// all that keeps a second write, restart or opening out meanwhile.

namespace {

namespace T = AppTexts;
using namespace std::chrono_literals;

// SoundSwitch gets 60 waits of half a second to quit after the request.
constexpr auto quitCheckInterval = 500ms;
constexpr int quitWaits = 60;

// Where SoundSwitch lives when nothing better is known.
const std::filesystem::path defaultApplication = "/Applications/SoundSwitch.app";

std::string str(std::string_view text) { return std::string(text); }

}  // namespace

// ---- Opening, quitting, restarting ---------------------------------------------

void AppModel::openSoundSwitch() {
    if (state_.busy || state_.restartingSoundSwitch) return;
    // A running SoundSwitch is left alone, however it was found: here a
    // second launch would start a second copy writing the same project. The
    // line tells the user why the button did nothing.
    if (soundSwitch().processes->soundSwitchIsRunning()) {
        appendLog(str(T::alreadyOpen));
        return;
    }
    const auto application = services_.opener->soundSwitchApplication();
    if (!application) {
        appendLog(str(T::soundSwitchNotInstalled));
        return;
    }
    openSoundSwitch(*application);
}

bool AppModel::openSoundSwitch(const std::filesystem::path& application) {
    if (const auto error = services_.opener->openApplication(application)) {
        appendLog(str(T::couldntOpen) + *error);
        return false;
    }
    return true;
}

std::filesystem::path AppModel::reopenPath(const Platform::RunningApplication& app) const {
    std::error_code error;
    if (app.executable && std::filesystem::exists(*app.executable, error)) return *app.executable;
    if (auto application = services_.opener->soundSwitchApplication()) return *application;
    return defaultApplication;
}

void AppModel::quitSoundSwitch() {
    if (const auto running = soundSwitch().processes->runningSoundSwitch())
        soundSwitch().processes->terminate(*running);
}

QCoro::Task<> AppModel::delay(std::chrono::milliseconds interval) {
    // Resumes the flow from a fresh main-thread task once the timer fires, not
    // from inside the timer, which goes with the finished wait. A model that
    // goes first ends the flow.
    struct Wait {
        AppModel* model;
        std::chrono::milliseconds interval;
        Platform::Timer* timer;

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> flow) {
            model->waitingFlows_.add(flow);
            timer->start(interval, false, [flow, alive = QPointer<AppModel>(model)] {
                later(alive, [flow](AppModel& m) { m.waitingFlows_.resume(flow); });
            });
        }
        void await_resume() const { model->waitingFlows_.resumed(); }
    };
    // The timer stays in this frame; the awaiter is kept trivial, as g++ 12
    // mishandles temporaries with destructors in a co_await expression.
    const std::unique_ptr<Platform::Timer> timer = services_.timers();
    co_await Wait{this, interval, timer.get()};
}

template <typename Result>
QCoro::Task<Result> AppModel::installerWork(const std::function<Result()>& work) {
    // Resumes the flow from a fresh main-thread task once the work is done,
    // or ends it with the model, as delay() does. The job shares only the
    // outcome with the flow and owns a copy of the work, so it may end after
    // the model and the flow's frame.
    struct Outcome {
        std::optional<Result> value;
        std::exception_ptr error;
    };
    const auto outcome = std::make_shared<Outcome>();
    const std::function<void()> job = [work, outcome] {
        try {
            outcome->value.emplace(work());
        } catch (...) {
            outcome->error = std::current_exception();
        }
    };
    struct Wait {
        AppModel* model;
        const std::function<void()>* job;

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> flow) {
            model->waitingFlows_.add(flow);
            model->onInstallerThread(*job, [flow](AppModel& m) { m.waitingFlows_.resume(flow); });
        }
        void await_resume() const { model->waitingFlows_.resumed(); }
    };
    co_await Wait{this, &job};
    if (outcome->error) std::rethrow_exception(outcome->error);
    co_return std::move(*outcome->value);
}

QCoro::Task<bool> AppModel::quitSoundSwitchAndWait(const Platform::RunningApplication& app) {
    const Platform::SoundSwitchProcesses& processes = *soundSwitch().processes;
    // One polite request (SIGTERM); SoundSwitch may be asking the user to save,
    // so it is never forced.
    processes.terminate(app);
    const auto gone = [&] { return processes.hasEnded(app) && !soundSwitch().processes->soundSwitchIsRunning(); };
    if (gone()) co_return true;
    for (int wait = 1; wait <= quitWaits; ++wait) {
        co_await delay(quitCheckInterval);
        if (wait < quitWaits && gone()) co_return true;
    }
    co_return false;
}

void AppModel::restartSoundSwitch() {
    const auto running = soundSwitch().processes->runningSoundSwitch();
    if (!running || state_.restartingSoundSwitch || state_.busy) return;
    const std::filesystem::path reopen = reopenPath(*running);
    state_.restartingSoundSwitch = true;
    appendLog(str(T::restarting));
    [[maybe_unused]] const auto task = restart(*running, reopen);
}

QCoro::Task<> AppModel::restart(Platform::RunningApplication app, std::filesystem::path reopen) {
    // Awaited outside the condition: g++ 12 resumes a destroyed frame otherwise.
    const bool quit = co_await quitSoundSwitchAndWait(app);
    if (quit)
        openSoundSwitch(reopen);
    else
        appendLog(str(T::didntQuit));
    state_.restartingSoundSwitch = false;
    announceChange();
}

// ---- Writing with SoundSwitch closed -------------------------------------------

bool AppModel::isOpenInSoundSwitch(const std::filesystem::path& project) const {
    const auto active = SoundSwitch::activeProject(*soundSwitch().preferences);
    return active && System::standardized(*active) == System::standardized(project);
}

QCoro::Task<> AppModel::withSoundSwitchClosed(bool closingApproved, const std::function<QCoro::Task<>()>& body) {
    const auto running = soundSwitch().processes->runningSoundSwitch();
    if (!running) {
        co_await body();
        co_return;
    }
    if (!closingApproved) {
        state_.soundSwitchRunning = true;
        setMessage(Message{str(T::openedBeforeWriting), true});
        appendLog(str(T::openedBeforeWritingLog));
        co_return;
    }

    const std::filesystem::path reopen = reopenPath(*running);
    state_.restartingSoundSwitch = true;
    state_.progress = str(T::closingProgress);
    appendLog(str(T::closingLog));
    const bool quit = co_await quitSoundSwitchAndWait(*running);
    if (!quit) {
        setMessage(Message{str(T::didntClose), true});
        appendLog(str(T::didntCloseLog));
        state_.restartingSoundSwitch = false;
        co_return;
    }

    co_await body();
    state_.progress = str(T::openingProgress);
    announceChange();
    if (!openSoundSwitch(reopen)) {
        // The body's outcome comes first.
        const std::string outcome = state_.message ? state_.message->text + " " : std::string();
        setMessage(Message{outcome + str(T::didntOpenAgain), true});
    }
    state_.restartingSoundSwitch = false;
    announceChange();
}

QCoro::Task<> AppModel::write(bool closingApproved, const std::function<QCoro::Task<>()>& body) {
    state_.busy = true;
    setMessage(std::nullopt);
    co_await withSoundSwitchClosed(closingApproved, body);
    state_.busy = false;
    state_.progress.reset();
    announceChange();
}

void AppModel::writeFailed(std::string_view logStart, const std::exception& error) {
    setMessage(Message{error.what(), true});
    appendLog(str(logStart) + error.what());
}

QCoro::Task<> AppModel::refreshAfterWrite() {
    refreshPlan();
    const std::function<std::vector<MappingInstaller::Backup>()> listing = [environment = installer()] {
        return MappingInstaller::listBackups(environment);
    };
    state_.backups = co_await installerWork(listing);
    announceChange();
}

QCoro::Task<> AppModel::installNow(bool closingApproved) { return install(closingApproved); }

QCoro::Task<> AppModel::install(bool closingApproved) {
    const auto folder = project();
    if (!folder || !state_.plan || !state_.plan->needsWrite() || state_.busy || state_.restartingSoundSwitch) co_return;
    const std::vector<std::string> devices = state_.devices;
    const std::string names = connectionNames(devices);
    const std::function<QCoro::Task<>()> body = [this, folder = *folder, devices, names]() -> QCoro::Task<> {
        if (!isOpenInSoundSwitch(folder)) {
            setMessage(Message{str(T::installSwitchedProject), true});
            appendLog(str(T::installStoppedLog));
            co_return;
        }
        // Shared, not copied: a plan holds the whole new file.
        const std::function<std::shared_ptr<const MappingInstaller::Plan>()> planning = [folder, devices] {
            return std::make_shared<const MappingInstaller::Plan>(MappingInstaller::plan(folder, devices));
        };
        std::shared_ptr<const MappingInstaller::Plan> fresh;
        try {
            fresh = co_await installerWork(planning);
        } catch (const std::exception& error) {
            setMessage(Message{error.what(), true});
            co_return;
        }
        if (!fresh->needsWrite()) {
            setMessage(Message{str(T::alreadyInstalled), false});
            co_return;
        }
        state_.progress = str(T::installingProgress);
        announceChange();
        const std::function<std::filesystem::path()> applying = [fresh, environment = installer()] {
            return MappingInstaller::apply(*fresh, environment);
        };
        try {
            const std::filesystem::path backup = co_await installerWork(applying);
            setMessage(Message{
                str(T::installed) + (names.empty() ? "" : str(T::installedForNames) + names) + str(T::installedEnd),
                false});
            std::string planned;
            for (const auto& device : fresh->devices) planned += (planned.empty() ? "" : ", ") + device.name;
            appendLog(str(T::installedForLog) + planned + str(T::backupLog) +
                      System::standardized(backup).filename().string());
        } catch (const std::exception& error) {
            writeFailed(T::installFailedLog, error);
        }
        co_await refreshAfterWrite();
    };
    co_await write(closingApproved, body);
}

void AppModel::restoreNow(const MappingInstaller::Backup& backup, bool closingApproved) {
    [[maybe_unused]] const auto task = restore(backup, closingApproved);
}

QCoro::Task<> AppModel::restore(MappingInstaller::Backup backup, bool closingApproved) {
    const auto folder = project();
    if (!folder || !backup.belongs(*folder) || state_.busy || state_.restartingSoundSwitch) co_return;
    const std::vector<std::string> devices = state_.devices;
    const std::function<QCoro::Task<>()> body = [this, folder = *folder, devices, &backup]() -> QCoro::Task<> {
        if (!isOpenInSoundSwitch(folder)) {
            setMessage(Message{str(T::restoreSwitchedProject), true});
            appendLog(str(T::restoreStoppedLog));
            co_return;
        }
        state_.progress = str(T::restoringProgress);
        announceChange();
        const std::function<std::filesystem::path()> restoring = [backup, folder, devices, environment = installer()] {
            return MappingInstaller::restore(backup, folder, devices, environment);
        };
        try {
            const std::filesystem::path previous = co_await installerWork(restoring);
            setMessage(Message{str(T::restoredStart) + Platform::abbreviatedDateTime(backup.date) + str(T::restoredEnd),
                               false});
            appendLog(str(T::restoredLog) + System::standardized(backup.url).filename().string() +
                      str(T::previousStateLog) + System::standardized(previous).filename().string());
        } catch (const std::exception& error) {
            writeFailed(T::restoreFailedLog, error);
        }
        co_await refreshAfterWrite();
    };
    co_await write(closingApproved, body);
}
