#pragma once

#include "platform/Preferences.h"
#include "platform/Timer.h"
#include "update/UpdaterInterface.h"
#include "update/UpdaterTransfer.h"

#ifndef Q_MOC_RUN
#include "system/ProcessHandle.h"
#include "update/ReleaseVersion.h"
#endif

#include <qcoro/qcorotask.h>
#include <QNetworkAccessManager>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The self-updater: it checks the release feed, offers a newer release,
// downloads, verifies and stages it, starts the relaunch helper and swaps the
// new copy in once nothing in the application holds the restart. Lives on the
// main thread; background work (hashing, extracting, the team check) runs on
// the thread pool and comes back to it.
class Updater final : public UpdaterInterface {
    Q_OBJECT

public:
    using Path = std::filesystem::path;

    // Every wait the updater makes; the defaults are the product's own. Tests shorten them.
    struct Timing {
        std::chrono::milliseconds firstCheck{60'000};    // after start()
        std::chrono::milliseconds hourly{3'600'000};     // the repeating check timer
        std::chrono::milliseconds startedMarker{3'000};  // after a launch
        std::chrono::milliseconds restartPass{1'000};    // between passes of the restart wait
        std::chrono::milliseconds helperPause{100};      // between checks of the helper's marker
        UpdaterTransfer::Limits transfer;
    };

    // The outcome of the running copy's team check: the identifier or the sentence of its failure.
    struct Team {
        std::optional<std::string> identifier;
        std::string error;
    };

    struct Services {
        std::shared_ptr<Platform::Preferences> preferences;
        std::function<std::unique_ptr<Platform::Timer>()> timers;
        // The process's command line, the executable first.
        std::vector<std::string> arguments;
        // The application directory this process runs from; none when it runs from elsewhere.
        std::optional<Path> bundle;
        // This system's version, as releases name the oldest they run on (glibc's).
        std::optional<std::string> systemVersion;
        // Opens an address with the desktop's handler; false when that failed.
        std::function<bool(const std::string& address)> openURL;
        // Asks the application to quit.
        std::function<void()> quit;
        std::function<std::chrono::system_clock::time_point()> now;
        // The running copy's team identifier (raises UpdateError); called off the main thread.
        std::function<std::string(const Path& bundle)> team;
        // Starts the relaunch helper.
        std::function<System::ProcessHandle(const Path& executable, const Path& installed, const Path& old,
                                            const std::string& from, const std::string& to, const std::string& token)>
            startHelper;
        Timing timing;

        // This machine's: the real command line, application directory, desktop, clock and relaunch helper.
        static Services live(std::shared_ptr<Platform::Preferences> preferences,
                             std::function<std::unique_ptr<Platform::Timer>()> timers);
    };

    // The built-in release feed.
    static std::string defaultFeed();

    // Reads the "bridge.updates." preferences, the running version and the
    // launch arguments, and schedules the started-marker work; calls no hook.
    explicit Updater(Services services, QObject* parent = nullptr);
    // Ends the flows still waiting (a check, an install-blocker refresh, a
    // run): they unwind without another step, so none outlives the updater.
    ~Updater() override;

    // Hooks set by the application; called on the main thread.
    std::function<void(const std::string& line)> log = [](const std::string&) {};
    std::function<std::optional<std::string>()> restartBlocker = [] { return std::nullopt; };
    std::function<PadSet()> connectedPads = [] { return PadSet{}; };

    // Called once, after the hooks are set: names a feed other than the
    // built-in one in the log, then schedules the first check and the hourly one.
    void start();

    // ---- UpdaterInterface ----------------------------------------------------
    const std::optional<Release>& available() const override { return available_; }
    const std::optional<std::string>& installBlocker() const override { return installBlocker_; }
    const Phase& phase() const override { return phase_; }
    bool checking() const override { return checking_; }
    std::optional<std::chrono::system_clock::time_point> lastChecked() const override { return lastChecked_; }
    const std::optional<CheckResult>& checkResult() const override { return checkResult_; }
    bool automaticCheck() const override { return automaticCheck_; }
    void setAutomaticCheck(bool on) override;
    const std::optional<std::string>& updatedFrom() const override { return updatedFrom_; }
    void dismissUpdatedFrom() override;
    const std::optional<std::string>& failedUpdate() const override { return failedUpdate_; }
    void dismissFailedUpdate() override;
    const std::string& currentText() const override { return currentText_; }

    void check(bool manual) override;
    void skip() override;
    void update(const PadSet& confirmed) override;
    void download() override;
    void cancel() override;
    void dismissFailure() override;
    void confirmRestart() override;

    // ---- Further state --------------------------------------------------------
    const std::string& feedURL() const { return feedURL_; }
    // The feed is a test server on this machine, whose test key counts.
    bool testing() const;
    // The key that verifies releases besides the built-in ones: the stored
    // test key, for a test feed only.
    std::optional<std::string> testKey() const;
    const std::optional<ReleaseVersion>& current() const { return current_; }
    const PadSet& confirmedPads() const { return confirmedPads_; }

    // The awaitable forms of check() and of the install-blocker refresh.
    QCoro::Task<> checkNow(bool manual);
    QCoro::Task<> refreshInstallBlocker();
    // Memoised; computed once off the main thread (two overlapping calls
    // both compute, and the one that ends last is kept).
    QCoro::Task<Team> runningTeam();

private:
    void readLaunchArguments();
    void automaticCheckIfDue();
    bool meetsSystem(const Release& release) const;
    QCoro::Task<Release> fetchRelease(std::shared_ptr<UpdaterTransfer::Cancellation> cancellation);
    QCoro::Task<Path> downloadFile(Release release, std::shared_ptr<UpdaterTransfer::Cancellation> cancellation);
    QCoro::Task<> startRun(std::shared_ptr<UpdaterTransfer::Cancellation> cancellation);
    QCoro::Task<> runUpdate(std::shared_ptr<UpdaterTransfer::Cancellation> cancellation);
    struct RunState;
    QCoro::Task<> runSteps(RunState& run);
    void failRun(RunState& run, std::exception_ptr error);

    void announce();
    void setAvailable(std::optional<Release> release);
    void setInstallBlocker(std::optional<std::string> blocker);
    void setPhase(Phase phase);
    void setChecking(bool checking);
    void setLastChecked(std::optional<std::chrono::system_clock::time_point> date);
    void setCheckResult(std::optional<CheckResult> result);
    UpdaterTransfer::Request request(const std::string& url, const Origin& origin) const;

    Services services_;
    std::optional<Release> available_;
    std::optional<std::string> installBlocker_;
    Phase phase_;
    bool checking_ = false;
    std::optional<std::chrono::system_clock::time_point> lastChecked_;
    std::optional<CheckResult> checkResult_;
    bool automaticCheck_ = true;
    std::optional<std::string> updatedFrom_;
    std::optional<std::string> failedUpdate_;
    PadSet confirmedPads_;
    std::optional<ReleaseVersion> current_;
    std::string currentText_ = "0";
    std::string feedURL_;
    std::unique_ptr<Platform::Timer> markerTimer_;
    std::unique_ptr<Platform::Timer> firstCheck_;
    std::unique_ptr<Platform::Timer> timer_;
    std::shared_ptr<UpdaterTransfer::Cancellation> work_;
    std::optional<System::ProcessHandle> helper_;
    std::optional<Team> team_;
    bool announcing_ = false;
    QNetworkAccessManager network_;
    UpdaterTransfer::Waits waits_;
};
