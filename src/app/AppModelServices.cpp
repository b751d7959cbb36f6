/*
 * Assembles the real services that the application's model runs on. AppModelServices::live() fills
 * one value with paths, functions and owned objects, which moves to the caller since its
 * unique_ptr members can't be copied. The model drives the server through LiveServer, which hands
 * its callbacks and calls on to the BridgeServer it owns.
 */
#include "app/AppModelServices.h"

#include "platform/BackupsFolder.h"
#include "platform/Preferences.h"
#include "update/AppBundle.h"

#include <QCoreApplication>

namespace {

// The real server, which follows the project SoundSwitch has open.
class LiveServer final : public ModelServer {
public:
    void setCallbacks(LogHandler onLog, ChangeHandler onChange) override {
        server_.onLog = std::move(onLog);
        server_.onChange = std::move(onChange);
    }
    void start() override { server_.start(); }
    void setStatus(const BridgeStatus& status) override { server_.setStatus(status); }

private:
    BridgeServer server_{std::nullopt, BridgeServer::Services::live(), BridgeServer::Tuning{}};
};

// The running application directory's version text; none outside one.
std::optional<std::string> applicationVersion() {
    // A missing bundle, unreadable information and information without a version all end as no
    // version, not as a failure.
    const auto bundle = AppBundle::running();
    if (!bundle) return std::nullopt;
    const auto info = AppBundle::readInfo(*bundle);
    return info ? info->version : std::nullopt;
}

}  // namespace

AppModelServices AppModelServices::live() {
    AppModelServices services;
    services.preferencesFile = Platform::Preferences::defaultFile();
    services.soundSwitch = SoundSwitch::Services::live();
    services.backupsRoot = Platform::backupsRoot();
    // A function rather than a stored time, so the clock is read at each call.
    services.now = [] { return std::chrono::system_clock::now(); };
    services.server = std::make_unique<LiveServer>();
    services.midi = MIDIWatch::Services::live();
    services.timers = [] { return std::make_unique<Platform::QtTimer>(); };
    services.wake = std::make_unique<Platform::LogindWakeNotifier>();
    // The entry names this executable's path, which Qt can tell once a QCoreApplication exists, so
    // live() must run after that.
    services.loginItem = std::make_unique<Platform::XdgAutostartLoginItem>(
        Platform::XdgAutostartLoginItem::defaultEntryFile(), QCoreApplication::applicationFilePath().toStdString());
    services.opener = std::make_unique<Platform::DesktopOpener>();
    services.bridgeVersion = applicationVersion();
    return services;
}
