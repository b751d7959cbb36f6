#pragma once

#include "app/MIDIWatch.h"
#include "mappings/SoundSwitch.h"
#include "platform/LoginItem.h"
#include "platform/Opener.h"
#include "platform/Timer.h"
#include "platform/WakeNotifier.h"
#include "sync/BridgeServer.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The bridge server as the application's model drives it.
class ModelServer {
public:
    using LogHandler = std::function<void(const std::string& line)>;
    using ChangeHandler = std::function<void(const BridgeServer::Snapshot& snapshot)>;

    virtual ~ModelServer() = default;
    // Set once, before start(). The server may call them on a thread of its own.
    virtual void setCallbacks(LogHandler onLog, ChangeHandler onChange) = 0;
    virtual void start() = 0;
    virtual void setStatus(const BridgeStatus& status) = 0;
};

// Everything the application's model asks of the machine, so that tests can
// hand in their own. live() is the real one.
struct AppModelServices {
    std::filesystem::path preferencesFile;
    SoundSwitch::Services soundSwitch;
    std::filesystem::path backupsRoot;
    // Names backups and stamps log lines.
    std::function<std::chrono::system_clock::time_point()> now;
    std::unique_ptr<ModelServer> server;
    MIDIWatch::Services midi;
    std::function<std::unique_ptr<Platform::Timer>()> timers;
    std::unique_ptr<Platform::WakeNotifier> wake;
    std::unique_ptr<Platform::LoginItem> loginItem;
    std::unique_ptr<Platform::Opener> opener;
    // This application's version, told to the Pads.
    std::optional<std::string> bridgeVersion;

    static AppModelServices live();
};
