#pragma once

#include "platform/IdleInhibitor.h"
#include "platform/ServicePublisher.h"
#include "platform/SoundSwitchPreferences.h"
#include "sync/BridgeMessages.h"
#include "sync/Library.h"
#include "sync/LibraryReader.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// The values the bridge server shares with the parts of it that run on its
// thread (the worker and the project follower): what it publishes, what it
// asks of the machine, and its waits and limits. BridgeServer names them as
// its own (BridgeServer::Snapshot, …).

// One connected Pad.
struct ServerClient {
    std::int64_t id = 0;            // counts up from 1 over the server's life, never reused
    std::string address;            // as BridgeServer::clientName() gives it
    std::optional<AppHello> hello;  // the Pad's last valid hello line

    // The address, and with a hello its route and app version.
    std::string summary() const;

    friend bool operator==(const ServerClient&, const ServerClient&) = default;
};

// The server's published state.
struct ServerSnapshot {
    using Date = std::chrono::system_clock::time_point;

    std::string serviceName;
    std::optional<std::uint16_t> port;
    bool listening = false;
    bool advertised = false;
    std::optional<std::string> error;
    std::optional<std::filesystem::path> project;
    std::optional<SoundSwitchLibrary> library;
    std::optional<std::string> lookError;
    std::optional<std::string> overrideError;
    std::optional<std::string> readError;
    std::vector<ServerClient> clients;  // ascending by id
    std::optional<std::string> lastChange;
    std::optional<Date> lastChangeDate;
    bool keepingAwake = false;
    bool localNetworkDenied = false;
};

// Waits, limits and the listening port; tests shorten the waits.
struct ServerTuning {
    // After a listener failed or could not be made; the log line that says so names it.
    static constexpr std::chrono::seconds standardListenerRetryDelay{5};

    std::chrono::milliseconds refreshInterval{1000};   // project following
    std::chrono::milliseconds helloPublishDelay{250};  // gathers the publishes hello lines ask for
    std::chrono::milliseconds listenerRetryDelay{standardListenerRetryDelay};
    std::uint16_t listenerPort = 0;  // on every address, both IP versions; 0: a port the system chooses
    // At most this many connections in all, and from one address; beyond
    // either, a new one takes the place of another (BridgeServerLimits).
    std::size_t maxPads = 64;
    std::size_t maxPadsPerPeer = 8;
    std::int64_t maxBacklog = 1 << 20;  // unsent bytes after which a Pad is dropped
};

// A file's modification time to the nanosecond; none when it has none (no such file).
using FileStamp = std::optional<std::filesystem::file_time_type>;

// The platform around the server; live() is the system's own, tests replace members of it.
struct ServerServices {
    using Date = std::chrono::system_clock::time_point;

    Platform::ServicePublisherFactory publisher;                          // avahi
    std::function<std::unique_ptr<Platform::IdleInhibitor>()> inhibitor;  // logind, made on the server thread
    std::function<std::string()> hostName;                                // Platform::localizedHostName()
    std::function<Date()> now;  // stamps each status sent and each library change
    std::function<std::chrono::steady_clock::time_point()> steadyNow;     // spaces the hello log lines
    std::shared_ptr<const Platform::SoundSwitchPreferences> preferences;  // SoundSwitch's plist file
    std::function<FileStamp(const std::filesystem::path&)> fileStamp;     // the file's modification time
    // LibraryReader::read; it ends early (ReadStopped) once the stop is asked for.
    std::function<LibraryReader::Result(const std::filesystem::path&, std::optional<std::int64_t> venueIndex,
                                        std::stop_token stop)>
        readProject;

    static ServerServices live();
};
