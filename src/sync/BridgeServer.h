#pragma once

#include "platform/IdleInhibitor.h"
#include "platform/ServicePublisher.h"
#include "platform/SoundSwitchPreferences.h"
#include "sync/BridgeMessages.h"
#include "sync/Library.h"
#include "sync/LibraryReader.h"
#include "sync/LineReader.h"

#include <QObject>
#include <QThread>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The local-network server of the application: a TCP listener advertised on
// the local network, one connection per Ostrel Pad, the hello lines Pads send,
// and the library and status lines sent to them. All its work runs on its own
// thread; start(), stop() and setStatus() hop onto it, and onLog and onChange
// are called there.
class BridgeServer : public QObject {
    Q_OBJECT
public:
    using Date = std::chrono::system_clock::time_point;
    using LineReader = ::LineReader;

    // One connected Pad.
    struct Client {
        std::int64_t id = 0;            // counts up from 1 over the server's life, never reused
        std::string address;            // as clientName() gives it
        std::optional<AppHello> hello;  // the Pad's last valid hello line

        // The address, and with a hello its route and app version.
        std::string summary() const;

        friend bool operator==(const Client&, const Client&) = default;
    };

    // The server's published state.
    struct Snapshot {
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
        std::vector<Client> clients;  // ascending by id
        std::optional<std::string> lastChange;
        std::optional<Date> lastChangeDate;
        bool keepingAwake = false;
        bool localNetworkDenied = false;
    };

    // Waits and limits; tests shorten the waits.
    struct Tuning {
        std::chrono::milliseconds refreshInterval{1000};     // project following
        std::chrono::milliseconds helloPublishDelay{250};    // gathers the publishes hello lines ask for
        std::chrono::milliseconds listenerRetryDelay{5000};  // after a listener failed or could not be made
        std::size_t maxPads = 64;                            // further connections are closed at once
        std::int64_t maxBacklog = 1 << 20;                   // unsent bytes after which a Pad is dropped
    };

    // A file's modification time to the nanosecond; none when it has none (no such file).
    using FileStamp = std::optional<std::filesystem::file_time_type>;

    // The platform around the server; live() is the system's own, tests replace members of it.
    struct Services {
        Platform::ServicePublisherFactory publisher;                          // avahi
        std::function<std::unique_ptr<Platform::IdleInhibitor>()> inhibitor;  // logind, made on the server thread
        std::function<std::string()> hostName;                                // Platform::localizedHostName()
        std::function<Date()> now;  // stamps each status sent and each library change
        std::function<std::chrono::steady_clock::time_point()> steadyNow;     // spaces the hello log lines
        std::shared_ptr<const Platform::SoundSwitchPreferences> preferences;  // SoundSwitch's plist file
        std::function<FileStamp(const std::filesystem::path&)> fileStamp;     // the file's modification time
        std::function<LibraryReader::Result(const std::filesystem::path&, std::optional<std::int64_t> venueIndex)>
            readProject;  // LibraryReader::read

        static Services live();
    };

    BridgeServer(std::optional<std::filesystem::path> fixedProject, Services services, Tuning tuning);
    ~BridgeServer() override;

    // Set both before start(); they are called on the server's thread.
    std::function<void(const std::string& line)> onLog;
    std::function<void(const Snapshot& snapshot)> onChange;

    const std::optional<std::filesystem::path>& fixedProject() const { return fixedProject_; }

    void start();
    void stop();
    // Sends the status to every Pad when it differs from the last one.
    void setStatus(const BridgeStatus& status);

    // The hello in one incoming line; none for any other line.
    static std::optional<AppHello> hello(std::string_view line);
    // The Pad's route in words.
    static std::string describe(const AppHello& hello);
    // Text from a Pad made safe to show: no control or format characters, at most 64 characters.
    static std::string printable(std::string_view text);
    // A peer's host as shown: without an IPv6 scope, "this Mac" for loopback.
    static std::string clientName(std::string_view host);
    // The advertised name for this computer's name, cut to the 63 bytes DNS-SD allows.
    static std::string serviceName(std::string_view hostName);

private:
    class Queue;

    std::optional<std::filesystem::path> fixedProject_;
    QThread thread_;
    Queue* queue_;
};
