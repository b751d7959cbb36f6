#pragma once

#include "sync/BridgeMessages.h"
#include "sync/ServerTypes.h"

#include <QObject>
#include <QThread>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

class ServerWorker;

// The local-network server of the application: a TCP listener advertised on
// the local network, one connection per Ostrel Pad, the hello lines Pads send,
// and the library and status lines sent to them. All its work runs on its own
// thread; start(), stop() and setStatus() hop onto it, and onLog and onChange
// are called there. stop() and the destructor first end a project read in
// progress on that thread, so that neither waits for a long read; call
// start(), stop() and the destructor from one thread (the owner's).
class BridgeServer : public QObject {
    Q_OBJECT
public:
    using Date = std::chrono::system_clock::time_point;

    using Client = ServerClient;
    using Snapshot = ServerSnapshot;
    using Tuning = ServerTuning;
    using FileStamp = ::FileStamp;
    using Services = ServerServices;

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
    std::optional<std::filesystem::path> fixedProject_;
    QThread thread_;
    ServerWorker* worker_;  // lives on thread_
    // Of the current run: asked to stop by stop() and the destructor on the
    // owner's thread; a start() after a stop makes a new one.
    std::stop_source stop_;
};
