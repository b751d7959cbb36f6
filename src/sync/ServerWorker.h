#pragma once

#include "sync/BridgeMessages.h"
#include "sync/LineReader.h"
#include "sync/ProjectFollower.h"
#include "sync/ServerTypes.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

class BridgeServer;
class QByteArray;
class QTcpServer;
class QTcpSocket;
class QTimer;

// Everything of the bridge server that lives on its thread: the listener and
// its advertisement, the connections, the project follower's ticks and the
// idle lock. BridgeServer hops every call onto that thread. Connections are
// known by their client id; a socket is ended only by a queued cancel, never
// while the map of connections is being walked.
class ServerWorker : public QObject {
public:
    // `owner` outlives the worker; its onLog and onChange are called on this thread.
    ServerWorker(BridgeServer& owner, ServerServices services, ServerTuning tuning);
    ~ServerWorker() override;

    void start();
    void stop();
    // Sends the status to every ready Pad when it differs from the last one.
    void setStatus(const BridgeStatus& status);

private:
    using SteadyTime = std::chrono::steady_clock::time_point;

    // A Pad's lines are short; a longer one is dropped unread.
    static constexpr std::int64_t maxLineLength = 4096;

    struct Listener;

    struct Connected {
        QTcpSocket* socket = nullptr;
        ServerClient client;
        LineReader reader{maxLineLength};
        std::optional<SteadyTime> helloLogged;
        bool ready = false;
    };

    void log(const std::string& line);
    void refresh();

    // The listener: a TCP server and its advertisement.
    void startListener();
    bool isCurrent(std::uint64_t generation) const;
    void retryListenerLater();
    void retireListener();
    void listenerChanged(Platform::ServicePublisher::State state, const Platform::ServicePublisher::Error& error);
    void registrationChanged(bool added);

    // Connections.
    void acceptPending();
    void accept(QTcpSocket* socket);
    void becameReady(Connected& connected);
    void cancel(std::int64_t id);
    void end(std::int64_t id);
    void abandon(QTcpSocket* socket);
    void receive(std::int64_t id);
    void consume(const QByteArray& bytes, std::int64_t id);

    // Sending.
    template <BridgeLine Message>
    void send(Connected& connected, const Message& message);
    void sendStatus(Connected& connected);

    // Publishing and keeping awake.
    void schedulePublish();
    void publish();

    BridgeServer& owner_;
    const ServerServices services_;
    const ServerTuning tuning_;
    ProjectFollower follower_;

    std::unique_ptr<Listener> listener_;
    std::uint64_t listenerGenerations_ = 0;
    std::map<std::int64_t, Connected> clients_;  // ordered by id
    std::int64_t nextClientID_ = 0;
    std::optional<BridgeStatus> status_;
    bool publishScheduled_ = false;
    ServerSnapshot snapshot_;
    std::unique_ptr<QTimer> timer_;
    bool running_ = false;
    std::unique_ptr<Platform::IdleInhibitor> inhibitor_;
    bool keepingAwake_ = false;
    bool turningAway_ = false;  // the refusal of further Pads was logged for this crowd
};
