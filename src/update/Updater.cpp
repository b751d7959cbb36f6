/*
 * Checks a release feed, publishes what it offers and, on request, replaces the running
 * application and restarts it. Timers and callers of check() reach checkNow(), which settles
 * available_. update() goes through startRun() and runUpdate() to runSteps(), which reads the feed
 * again, downloads, verifies, stages, starts a helper, waits until a restart is allowed, swaps and
 * quits. Background work gets copies and touches no member; its results come back through
 * co_await. Setters store a value and let announce() tell the views, and a check gives way to a
 * working run. A failed or cancelled run ends in failRun(), which removes what RunState still
 * lists.
 */
#include "update/Updater.h"

#include "system/RemoveTree.h"
#include "update/AppBundle.h"
#include "update/Feed.h"
#include "update/UpdateInstaller.h"
#include "update/UpdateMessages.h"
#include "update/UpdaterLog.h"
#include "update/UpdaterRules.h"
#include "update/UpdaterTexts.h"
#include "update/Uuid.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QTimer>
#include <QUrl>

#include <gnu/libc-version.h>
#include <signal.h>

#include <exception>
#include <system_error>
#include <thread>

using UpdaterTransfer::Cancellation;

namespace {

constexpr const char* feedKey = "bridge.updates.feed";
constexpr const char* automaticCheckKey = "bridge.updates.automaticCheck";
constexpr const char* lastCheckedKey = "bridge.updates.lastChecked";
constexpr const char* skippedKey = "bridge.updates.skipped";
constexpr const char* failNextStartKey = "bridge.updates.failNextStart";
// The public key that verifies releases of a local test feed; never used for any other feed.
constexpr const char* testKeyKey = "bridge.updates.testKey";
constexpr std::int64_t maximumFeedSize = 1'000'000;

// The sentence of an error as the user reads it.
std::string describe(const std::exception_ptr& error) {
    try {
        // Rethrowing is the only standard way to look inside an exception_ptr.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const UpdaterTransfer::Cancelled&) {
        return true;
    } catch (...) {
        return false;
    }
}

// A folder left behind costs disk space, not correctness: only developers hear of it.
void removeIgnoringFailure(const std::filesystem::path& item) {
    if (const std::error_code error = System::removeTree(item))
        qCDebug(updaterLog) << "Could not remove" << item.c_str() << ":" << error.message().c_str();
}

}  // namespace

// The working state of one update run, from its start to its end.
struct Updater::RunState {
    // The same object as work_, through which cancel() reaches the run.
    std::shared_ptr<Cancellation> cancellation;
    std::optional<Path> downloadFolder;  // none when there is nothing to remove
    std::optional<Path> staged;          // none when there is nothing to remove (and after the swap)
};

Updater::Services Updater::Services::live(std::shared_ptr<Platform::Preferences> preferences,
                                          std::function<std::unique_ptr<Platform::Timer>()> timers) {
    Services services;
    services.preferences = std::move(preferences);
    services.timers = std::move(timers);
    // Needs an existing QCoreApplication; without one the list would be empty and the launch
    // arguments lost.
    for (const QString& argument : QCoreApplication::arguments()) services.arguments.push_back(argument.toStdString());
    services.bundle = AppBundle::running();
    // The system version is that of the running glibc, so meetsSystem() judges a release against
    // glibc and not against a distribution or kernel.
    services.systemVersion = std::string(gnu_get_libc_version());
    // Strict parsing makes a malformed address an invalid QUrl, which openUrl() refuses with
    // false; download() then logs it.
    services.openURL = [](const std::string& address) {
        return QDesktopServices::openUrl(QUrl(QString::fromStdString(address), QUrl::StrictMode));
    };
    services.quit = [] { QCoreApplication::quit(); };
    services.now = [] { return std::chrono::system_clock::now(); };
    services.team = [](const Path& bundle) { return UpdateInstaller::runningTeam(bundle); };
    services.startHelper = [](const Path& executable, const Path& installed, const Path& old, const std::string& from,
                              const std::string& to, const std::string& token) {
        return UpdateInstaller::startHelper(executable, installed, old, from, to, token);
    };
    return services;
}

std::string Updater::defaultFeed() { return UpdaterConstants::defaultFeed(); }

Updater::Updater(Services services, QObject* parent) : UpdaterInterface(parent), services_(std::move(services)) {
    if (services_.bundle) {
        if (const auto info = AppBundle::readInfo(*services_.bundle); info && info->version)
            currentText_ = *info->version;
    }
    // Stays empty when the text is no version. Code that compares or prints current_ must test it
    // first.
    current_ = ReleaseVersion::parse(currentText_);
    const Platform::Preferences& preferences = *services_.preferences;
    // Automatic checks are on until the preference says otherwise.
    automaticCheck_ = preferences.boolean(automaticCheckKey).value_or(true);
    lastChecked_ = preferences.date(lastCheckedKey);
    feedURL_ = UpdaterRules::feedAddress(preferences.text(feedKey), defaultFeed());
    // Must come after feedURL_ is set, because testing() compares it with the built-in feed.
    readLaunchArguments();
}

Updater::~Updater() {
    // While everything the flows hold is still there.
    waits_.end();
}

bool Updater::testing() const { return UpdaterRules::isTestFeed(feedURL_, defaultFeed()); }

// The one place where the test key is read. With any feed that isn't a test feed the result is
// none, so verification sees only the built-in keys.
std::optional<std::string> Updater::testKey() const {
    return testing() ? services_.preferences->text(testKeyKey) : std::nullopt;
}

void Updater::readLaunchArguments() {
    const UpdaterRules::LaunchArguments arguments = UpdaterRules::launchArguments(services_.arguments);
    Platform::Preferences& preferences = *services_.preferences;
    bool failStart = false;
    // Simulates a failed start, for test feeds and only when a helper's token was passed. The
    // preference is removed first, so it works once. This launch then writes no started marker and
    // doesn't announce itself as updated.
    if (arguments.token && testing() && preferences.boolean(failNextStartKey).value_or(false)) {
        preferences.remove(failNextStartKey);
        failStart = true;
    }
    if (arguments.updatedFrom && !failStart) updatedFrom_ = arguments.updatedFrom;
    if (arguments.updateFailed) {
        failedUpdate_ = arguments.updateFailed;
        // A version that failed to start is stored as skipped, the same preference skip() writes,
        // and checkNow() passes it to checkOutcome().
        preferences.setText(skippedKey, *arguments.updateFailed);
    }
    // The helper that started this copy counts it as started once the marker
    // exists; a launch of its own (no token) clears what earlier updates left.
    markerTimer_ = services_.timers();
    // The callback captures values and not this object. It runs after a delay, so a copy that dies
    // earlier never leaves a marker.
    markerTimer_->start(services_.timing.startedMarker, false,
                        [failStart, hasToken = arguments.token.has_value(), bundle = services_.bundle] {
                            if (!failStart) UpdateInstaller::markStarted();
                            if (!hasToken && bundle) UpdateInstaller::removeLeftovers(*bundle);
                        });
}

void Updater::start() {
    if (feedURL_ != defaultFeed()) log(UpdaterTexts::feedLine(feedURL_, testKey().has_value()));
    // The timers belong to this object, so nothing fires once it is gone.
    firstCheck_ = services_.timers();
    // The first check ignores when the last one took place; only the hourly timer applies the
    // six-hour rule.
    firstCheck_->start(services_.timing.firstCheck, false, [this] {
        if (automaticCheck_) check(false);
    });
    timer_ = services_.timers();
    timer_->start(services_.timing.hourly, true, [this] { automaticCheckIfDue(); });
}

void Updater::automaticCheckIfDue() {
    if (!automaticCheck_) return;
    // Ticks come hourly but a check needs six hours since the last successful feed read, manual
    // ones included. After a check at 09:30, a tick at 15:00 (5.5 hours) does nothing and one at
    // 16:00 (6.5 hours) checks. A failed check leaves the date alone, so the next tick may try
    // again.
    if (lastChecked_ && services_.now() - *lastChecked_ < std::chrono::hours(6)) return;
    check(false);
}

// ---- Published state ------------------------------------------------------------

// One changed() per event-loop turn, after the operation that caused it has
// finished: a view that reacts by calling back in (an update() from a changed()
// handler) never finds an operation half done.
void Updater::announce() {
    if (announcing_) return;
    announcing_ = true;
    // The flag is cleared before the signal, so a change made by a handler schedules another
    // announcement instead of being lost.
    QTimer::singleShot(0, this, [this] {
        announcing_ = false;
        emit changed();
    });
}

void Updater::setAvailable(std::optional<Release> release) {
    // An equal release ends here, without an announcement or a new look at the blocker.
    if (available_ == release) return;
    available_ = std::move(release);
    announce();
    // Runs after available_ is stored because it reads it. The task isn't awaited: it may finish
    // later, once the team is known, and announces its own result.
    refreshInstallBlocker();
}

void Updater::setInstallBlocker(std::optional<std::string> blocker) {
    if (installBlocker_ == blocker) return;
    installBlocker_ = std::move(blocker);
    announce();
}

void Updater::setPhase(Phase phase) {
    if (phase_ == phase) return;
    phase_ = std::move(phase);
    announce();
}

void Updater::setChecking(bool checking) {
    if (checking_ == checking) return;
    checking_ = checking;
    announce();
}

void Updater::setLastChecked(std::optional<std::chrono::system_clock::time_point> date) {
    lastChecked_ = date;
    if (date) {
        services_.preferences->setDate(lastCheckedKey, *date);
    } else {
        services_.preferences->remove(lastCheckedKey);
    }
    announce();
}

void Updater::setCheckResult(std::optional<CheckResult> result) {
    if (checkResult_ == result) return;
    checkResult_ = std::move(result);
    announce();
}

void Updater::setAutomaticCheck(bool on) {
    automaticCheck_ = on;
    services_.preferences->setBoolean(automaticCheckKey, on);
    announce();
}

void Updater::dismissUpdatedFrom() {
    if (!updatedFrom_) return;
    updatedFrom_.reset();
    announce();
}

void Updater::dismissFailedUpdate() {
    if (!failedUpdate_) return;
    failedUpdate_.reset();
    announce();
}

// ---- Checks ---------------------------------------------------------------------

void Updater::check(bool manual) { checkNow(manual); }

QCoro::Task<> Updater::checkNow(bool manual) {
    // Tested and set before the first suspension, so a second call made while the feed is being
    // read returns at once.
    if (checking_ || phase_.isWorking()) co_return;
    setChecking(true);
    std::optional<Release> found;
    std::exception_ptr failure;
    try {
        // Named, not a temporary: g++ 12 destroys temporary arguments of a co_await twice.
        const std::shared_ptr<Cancellation> uncancellable;
        Release release = co_await fetchRelease(uncancellable);
        found = std::move(release);
    } catch (const UpdaterTransfer::Waits::Gone&) {
        throw;  // the updater goes: nothing is reported
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        const std::string description = describe(failure);
        log(UpdaterTexts::checkFailedLine(description));
        // Only a check the user asked for shows its failure; an automatic one is merely logged.
        if (manual) setCheckResult(CheckResult{UpdaterTexts::checkFailedResult(description), true});
        setChecking(false);
        co_return;
    }
    // Reached only when the feed was read and decoded, whatever it offers.
    setLastChecked(services_.now());
    // A run that began meanwhile has read the feed itself.
    if (phase_.isWorking()) {
        setChecking(false);
        co_return;
    }
    // The outcome is computed from the state before any of it is changed. An offer that is neither
    // of the two tested below leaves available_ as it is.
    const UpdaterRules::CheckOutcome outcome = UpdaterRules::checkOutcome(
        *found, current_, meetsSystem(*found), manual, services_.preferences->text(skippedKey), available_);
    if (outcome.logLine) log(*outcome.logLine);
    if (outcome.offer == UpdaterRules::CheckOutcome::Offer::release) setAvailable(*found);
    if (outcome.offer == UpdaterRules::CheckOutcome::Offer::nothing) setAvailable(std::nullopt);
    if (outcome.removeSkipped) services_.preferences->remove(skippedKey);
    if (outcome.result) setCheckResult(outcome.result);
    setChecking(false);
}

void Updater::skip() {
    if (!available_ || phase_.isWorking()) return;
    // Copied out first, since setAvailable() below empties available_.
    const std::string version = available_->version.description();
    services_.preferences->setText(skippedKey, version);
    log(UpdaterTexts::skippedLine(version));
    setAvailable(std::nullopt);
    // Also clears the failure of an earlier run, which would otherwise stay on show without a
    // release.
    setPhase(Phase::idle());
}

bool Updater::meetsSystem(const Release& release) const {
    return UpdaterRules::meetsSystem(release, services_.systemVersion);
}

UpdaterTransfer::Request Updater::request(const std::string& url, const Origin& origin) const {
    return UpdaterTransfer::Request{url, origin, "Ostrel Bridge/" + currentText_, services_.timing.transfer};
}

QCoro::Task<Updater::Release> Updater::fetchRelease(std::shared_ptr<Cancellation> cancellation) {
    // The feed's origin bounds both the request and the release: release() gets it to hold the
    // download address to the same origin.
    const std::optional<Origin> origin = Origin::of(feedURL_);
    if (!origin) throw UpdateError(UpdaterTexts::addressNotAllowed);
    const UpdaterTransfer::Request call = request(feedURL_, *origin);
    const std::string body = co_await UpdaterTransfer::fetch(network_, waits_, call, maximumFeedSize, cancellation);
    co_return Feed::decode(body).release(*origin);
}

QCoro::Task<> Updater::refreshInstallBlocker() {
    // The reasons are tried from cheap to costly: no offer means no blocker, a release without a
    // signature can only be downloaded by hand, and only then is the running copy's team needed.
    if (!available_) {
        setInstallBlocker(std::nullopt);
        co_return;
    }
    if (!available_->signature) {
        setInstallBlocker(std::string(UpdaterTexts::onlyDownload));
        co_return;
    }
    std::optional<Team> team = team_;  // read directly, as in the run (g++ 12)
    if (!team) {
        Team computed = co_await runningTeam();
        team = std::move(computed);
    }
    // Stored when computed, whatever is on offer by then.
    if (!services_.bundle) {
        setInstallBlocker(std::string(UpdateMessages::notBuiltByOstrel));
        co_return;
    }
    setInstallBlocker(UpdateInstaller::installBlocker(*services_.bundle, team->identifier.has_value()));
}

QCoro::Task<Updater::Team> Updater::runningTeam() {
    // The answer is computed once and kept in team_, a failed check included, because checking the
    // running copy is slow work.
    if (team_) co_return *team_;
    const std::optional<Path> bundle = services_.bundle;
    const auto compute = services_.team;
    // Exceptions become a Team without an identifier but with the sentence to show, so that
    // callers can tell the reason later without repeating the check.
    std::function<Team()> work = [bundle, compute]() -> Team {
        if (!bundle || !compute) return Team{std::nullopt, std::string(UpdateMessages::notBuiltByOstrel)};
        try {
            return Team{compute(*bundle), {}};
        } catch (const std::exception& e) {
            return Team{std::nullopt, e.what()};
        }
    };
    const Team team = co_await UpdaterTransfer::background<Team>(waits_, std::move(work));
    team_ = team;
    co_return team;
}

// ---- The update run -------------------------------------------------------------

void Updater::update(const PadSet& confirmed) {
    if (!available_ || phase_.isWorking()) return;
    setCheckResult(std::nullopt);
    confirmedPads_ = confirmed;
    // The working phase is set before anything suspends, so a second update() or a check started
    // now returns at its guard.
    setPhase(Phase::downloading(std::nullopt));
    // Each run gets its own cancellation; a request made to an earlier run can't stop this one.
    work_ = std::make_shared<Cancellation>();
    startRun(work_);
}

QCoro::Task<> Updater::startRun(std::shared_ptr<Cancellation> cancellation) {
    // Awaited afresh, because the refresh that setAvailable() started may not have finished and
    // installBlocker_ could still be out of date.
    co_await refreshInstallBlocker();
    if (installBlocker_) {
        // This copy can't replace itself: the user gets the disk image instead.
        setPhase(Phase::idle());
        download();
        co_return;
    }
    co_await runUpdate(std::move(cancellation));
}

void Updater::download() {
    if (!available_) return;
    const std::string address = available_->url;
    if (!services_.openURL || !services_.openURL(address)) log(UpdaterTexts::openFailedLine(address));
}

void Updater::cancel() {
    // Only records the request. The run notices it at its own checks, and once the swap is reached
    // it has no further effect.
    if (work_) work_->request();
}

void Updater::dismissFailure() {
    if (phase_.kind == Phase::Kind::failed) setPhase(Phase::idle());
}

void Updater::confirmRestart() {
    // Adds the pads connected now to those already confirmed. The waiting loop reads the set again
    // on its next pass, so no restart of the run is needed.
    const PadSet connected = connectedPads();
    confirmedPads_.insert(connected.begin(), connected.end());
}

QCoro::Task<Updater::Path> Updater::downloadFile(Release release, std::shared_ptr<Cancellation> cancellation) {
    const std::optional<Origin> origin = Origin::of(feedURL_);
    if (!origin) throw UpdateError(UpdaterTexts::addressNotAllowed);
    // A new folder for each download keeps two attempts from sharing a file and lets the clean-up
    // remove the whole folder.
    const Path folder = UpdateInstaller::cacheFolder() / Uuid::make();
    // The system's reason alone ("No space left on device"), without the
    // library's wording and the path.
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    if (made) throw std::system_error(made);
    const Path file = folder / "update.dmg";
    auto reports = std::make_shared<UpdaterRules::ProgressReports>();
    UpdaterTransfer::Progress progress = [this, reports](std::int64_t written, std::int64_t expected) {
        const auto report = reports->next(written, expected);
        // A report that arrives after the phase has moved on is dropped, so it can't turn
        // preparing back into downloading.
        if (report && phase_.kind == Phase::Kind::downloading) setPhase(Phase::downloading(*report));
    };
    std::exception_ptr failure;
    try {
        const UpdaterTransfer::Request call = request(release.url, *origin);
        const std::int64_t limit = UpdaterRules::downloadLimit(release);
        co_await UpdaterTransfer::download(network_, waits_, call, file, limit, progress, cancellation);
    } catch (...) {
        failure = std::current_exception();
    }
    // Until this method returns, the folder is its own to remove; afterwards the caller records it
    // in RunState.
    if (failure) {
        removeIgnoringFailure(folder);
        std::rethrow_exception(failure);
    }
    co_return file;
}

QCoro::Task<> Updater::runUpdate(std::shared_ptr<Cancellation> cancellation) {
    // Lives in this coroutine's frame until runSteps() has finished, which is why runSteps() may
    // hold it by reference across its suspensions.
    RunState run{std::move(cancellation), std::nullopt, std::nullopt};
    std::exception_ptr failure;
    try {
        co_await runSteps(run);
    } catch (const UpdaterTransfer::Waits::Gone&) {
        throw;  // the updater goes: what the run leaves is a later launch's leftover
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) failRun(run, failure);
}

QCoro::Task<> Updater::runSteps(RunState& run) {
    setPhase(Phase::downloading(std::nullopt));
    std::optional<Team> team = team_;
    // The memo is read here, not through an await of a task that finishes at
    // once: g++ 12 hands such a task's result over moved-from.
    if (!team) {
        Team computed = co_await runningTeam();
        team = std::move(computed);
    }
    // Without a team there is nothing to check the staged copy against, so the run stops before it
    // downloads.
    if (!team->identifier) throw UpdateError(team->error);
    if (!services_.bundle) throw UpdateError(UpdateMessages::notBuiltByOstrel);
    const Path installed = *services_.bundle;

    // Allows two rounds at most: a first rejected download leads to another, a second one ends the
    // run.
    bool secondAttempt = false;
    Path image;
    std::optional<Release> verified;
    while (!verified) {
        Release fresh = co_await fetchRelease(run.cancellation);
        // The offer must be strictly newer: a feed that now names the running version, or one this
        // system can't run, withdraws the offer.
        if ((current_ && !(*current_ < fresh.version)) || !meetsSystem(fresh)) {
            setAvailable(std::nullopt);
            throw UpdateError(UpdaterTexts::noLongerOnOffer);
        }
        // The feed may name another version than the one the user saw: that one is installed.
        setAvailable(fresh);
        // Tested before the download, so no image is fetched that could never pass verification.
        if (!fresh.signature) throw UpdateError(UpdaterTexts::onlyDownload);

        const Path file = co_await downloadFile(fresh, run.cancellation);
        // From here on failRun() is responsible for the folder.
        run.downloadFolder = file.parent_path();
        if (run.cancellation->requested()) throw UpdaterTransfer::Cancelled();
        setPhase(Phase::preparing());

        // Read on this side, so that the background work needs neither the preferences nor this
        // object.
        const std::optional<std::string> testKey = this->testKey();
        // The check's failure comes back as a value: it is not the run's failure yet.
        struct Verdict {
            std::exception_ptr rejection;
        };
        std::function<Verdict()> verify = [file, fresh, testKey]() -> Verdict {
            try {
                UpdateInstaller::verifyFile(file, fresh, testKey);
                return {};
            } catch (...) {
                return {std::current_exception()};
            }
        };
        const Verdict verdict = co_await UpdaterTransfer::background<Verdict>(waits_, verify);
        if (const std::exception_ptr rejected = verdict.rejection) {
            removeIgnoringFailure(*run.downloadFolder);
            // Cleared so that neither failRun() nor the next round deals with a folder that was
            // already removed.
            run.downloadFolder.reset();
            if (secondAttempt) std::rethrow_exception(rejected);
            // Once more, with a fresh feed read: it may carry a corrected release.
            log(UpdaterTexts::retryLine(describe(rejected)));
            // Needed for the second round's progress, which downloadFile() reports only while the
            // phase is downloading.
            setPhase(Phase::downloading(std::nullopt));
            secondAttempt = true;
            continue;
        }
        image = file;
        verified = std::move(fresh);
    }

    const std::string version = verified->version.description();
    const std::string teamIdentifier = *team->identifier;
    std::function<Path()> stage = [image, installed, release = *verified, teamIdentifier] {
        return UpdateInstaller::stage(image, installed, release, teamIdentifier);
    };
    const Path stagedCopy = co_await UpdaterTransfer::background<Path>(waits_, stage);
    // stage() cleans up after its own failures; once it has returned, the copy is the run's to
    // remove until the swap.
    run.staged = stagedCopy;
    removeIgnoringFailure(*run.downloadFolder);
    run.downloadFolder.reset();
    log(UpdaterTexts::stagedLine(version));

    // The token names the helper's marker file. A new one for each run keeps an older marker from
    // passing for this helper's.
    const std::string token = Uuid::make();
    if (!current_) throw UpdateError(UpdaterTexts::versionUnreadable);
    // The helper runs from the installed executable, which is still the old version. The staged
    // path is passed as the old copy because the swap will put the old version there.
    helper_ = services_.startHelper(AppBundle::executable(installed), installed, stagedCopy, current_->description(),
                                    version, token);
    // A cancelled run stops pausing but still gives the helper its checks.
    const std::shared_ptr<Cancellation> cancellation = run.cancellation;
    const std::chrono::milliseconds pause = services_.timing.helperPause;
    std::function<bool()> ready = [token, cancellation, pause] {
        // The pause asked for is ignored in favour of helperPause, so up to 50 checks wait at most
        // 50 times that value.
        const UpdateInstaller::Pause wait = [cancellation, pause](std::chrono::milliseconds) {
            if (!cancellation->requested()) std::this_thread::sleep_for(pause);
        };
        return UpdateInstaller::helperStarted(token, wait);
    };
    const bool started = co_await UpdaterTransfer::background<bool>(waits_, ready);
    if (!started) throw UpdateError(UpdaterTexts::helperDidNotStart);

    for (std::int64_t pass = 1;;) {
        // Evaluated anew on every pass, since pads may connect, be confirmed or block the restart
        // while the run waits.
        const UpdaterRules::RestartPass decision =
            UpdaterRules::restartPass(restartBlocker(), connectedPads(), confirmedPads_, phase_);
        if (decision.publish) setPhase(*decision.publish);
        if (!decision.proceed) {
            co_await UpdaterTransfer::sleep(waits_, services_.timing.restartPass, run.cancellation);
            // The count starts at 1 and rises before the test, so the copy is first touched after
            // 599 waits and then after every 600. With a one-second wait that would be about every
            // ten minutes, far below the one-day age at which removeLeftovers() deletes.
            ++pass;
            // A long wait must not let the leftover clean-up take the staged copy for stale.
            if (pass % 600 == 0) UpdateInstaller::touch(stagedCopy);
            continue;
        }
        // From here to the request to quit nothing suspends, so nothing can come between.
        if (run.cancellation->requested()) throw UpdaterTransfer::Cancelled();
        // The helper is what brings the application back after it quits, so its absence must stop
        // the run before anything is replaced.
        if (!helper_ || !helper_->isAlive()) throw UpdateError(UpdaterTexts::helperStopped);
        UpdateInstaller::swap(stagedCopy, installed);
        // The staged path now holds the old version, which the helper was given. Clearing the
        // entry keeps failRun() from deleting it.
        run.staged.reset();
        // The old version keeps its own, possibly long past, modification date; without a new one
        // the leftover clean-up could remove it at once.
        UpdateInstaller::touch(stagedCopy);
        log(UpdaterTexts::restartingLine(version));
        if (services_.quit) services_.quit();
        co_return;
    }
}

void Updater::failRun(RunState& run, std::exception_ptr error) {
    // The helper is stopped first, before the staged copy it was told about disappears.
    if (helper_) {
        helper_->signal(SIGTERM);
        helper_.reset();
    }
    if (run.staged) removeIgnoringFailure(*run.staged);
    if (run.downloadFolder) removeIgnoringFailure(*run.downloadFolder);
    // Any error that follows a cancel request counts as the cancellation, so the user who
    // cancelled sees no failure message.
    if (isCancellation(error) || run.cancellation->requested()) {
        setPhase(Phase::idle());
        log(std::string(UpdaterTexts::cancelledLine));
        return;
    }
    const std::string description = describe(error);
    setPhase(Phase::failed(description));
    log(UpdaterTexts::failedLine(description));
}
