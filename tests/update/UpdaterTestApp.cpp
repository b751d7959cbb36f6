// The application side of the end-to-end update test: the real relaunch
// helper and the real Updater on this machine's services, with the user's two
// presses ("Check Now", then "Update") made by this program. It writes what it
// sees as JSON lines to the file named by OSTREL_TEST_REPORT, since a copy
// started by the helper has its output on /dev/null.
//
// Launched without update arguments it checks and updates; launched by the
// helper it reports its state and keeps running long enough to be kept (or,
// with a staged failed start, until the helper stops it); launched after a
// rollback it reports and waits for its first automatic check.

#include "platform/Preferences.h"
#include "platform/Timer.h"
#include "update/UpdateHelper.h"
#include "update/UpdateInstaller.h"
#include "update/Updater.h"
#include "update/UpdaterRules.h"

#include <QCoreApplication>
#include <QTimer>

#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>

using namespace std::chrono_literals;

namespace {

void report(nlohmann::json entry) {
    const char* file = std::getenv("OSTREL_TEST_REPORT");
    if (!file) return;
    entry["pid"] = getpid();
    std::ofstream(file, std::ios::app) << entry.dump() << "\n";
}

nlohmann::json state(const Updater& updater, const Platform::Preferences& preferences, const std::string& event) {
    nlohmann::json entry = {{"event", event}, {"version", updater.currentText()}};
    entry["updatedFrom"] = updater.updatedFrom() ? nlohmann::json(*updater.updatedFrom()) : nlohmann::json();
    entry["failedUpdate"] = updater.failedUpdate() ? nlohmann::json(*updater.failedUpdate()) : nlohmann::json();
    const auto skipped = preferences.text("bridge.updates.skipped");
    entry["skipped"] = skipped ? nlohmann::json(*skipped) : nlohmann::json();
    entry["available"] =
        updater.available() ? nlohmann::json(updater.available()->version.description()) : nlohmann::json();
    entry["failNextStart"] = preferences.contains("bridge.updates.failNextStart");
    entry["phase"] = updater.phase().text;
    return entry;
}

}  // namespace

int main(int argc, char** argv) {
    // The helper's own waits, shortened only where the test would otherwise
    // sit out a minute for a start that is never reported.
    UpdateHelper::Timing timing;
    timing.markerWait = 10s;
    UpdateHelper::runIfRequested(argc, argv, timing);

    QCoreApplication application(argc, argv);
    const auto preferences = std::make_shared<Platform::Preferences>();
    Updater::Services services =
        Updater::Services::live(preferences, [] { return std::make_unique<Platform::QtTimer>(); });
    services.timing.firstCheck = 1s;  // the automatic check a minute after the start, sooner
    Updater updater(services);
    updater.log = [](const std::string& line) { report({{"log", line}}); };
    const auto launch = UpdaterRules::launchArguments(services.arguments);
    report(state(updater, *preferences, "launched"));

    if (!launch.token && !launch.updateFailed) {
        // A user's launch: "Check Now", then "Update" once the release is offered.
        QObject::connect(&updater, &UpdaterInterface::changed, [&] {
            if (updater.available() && !updater.checking() && updater.phase() == UpdaterInterface::Phase::idle()) {
                report(state(updater, *preferences, "offered"));
                updater.update({});
            }
        });
        updater.check(true);
    } else if (launch.updateFailed) {
        // After a rollback: the first automatic check decides, then quit.
        updater.start();
        QObject::connect(&updater, &UpdaterInterface::changed, [&] {
            if (updater.lastChecked() && !updater.checking()) {
                report(state(updater, *preferences, "checked"));
                QCoreApplication::quit();
            }
        });
    } else {
        // Started by the helper: stay until the started marker has been written.
        QTimer::singleShot(5s, [&] {
            report(state(updater, *preferences, "settled"));
            QCoreApplication::quit();
        });
    }
    QTimer::singleShot(60s, [] { QCoreApplication::exit(3); });  // never hang a test run
    return application.exec();
}
