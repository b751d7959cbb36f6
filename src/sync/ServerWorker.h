#pragma once

#include "sync/BridgeMessages.h"
#include "sync/LineReader.h"
#include "sync/ProjectFollower.h"
#include "sync/ServerTypes.h"

#include <QByteArray>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

class BridgeServer;
class QTcpServer;
class QTcpSocket;
class QTimer;

// Everything of the bridge server that lives on its thread: the listener and
// its advertisement, the connections, the project follower's ticks and the
// idle lock. BridgeServer hops every call onto that thread. Connections are
// known by their client id; a socket is ended only by a queued cancel, never
// while the map of connections is being walked.
//
// A connection is an Ostrel Pad to the rest of the application once it has
// said hello: until then it gets the library and the status like any Pad, but
// it is not logged, not published and keeps nothing awake, so that
// connections that never say hello cost the application's own thread nothing.
class ServerWorker : public QObject {
public:
    // `owner` outlives the worker; its onLog and onChange are called on this thread.
    ServerWorker(BridgeServer& owner, ServerServices services, ServerTuning tuning);
    ~ServerWorker() override;

    // `stop` belongs to this run: once it is asked for (by BridgeServer, from
    // the thread that stops the server, before stop() gets here), a project
    // read in progress ends early and the follower does nothing more.
    void start(std::stop_token stop);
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
    void startPublisher();
    bool isCurrent(std::uint64_t publisherGeneration) const;
    void retryListenerLater();
    void retryPublisherLater();
    void retireListener();
    void retirePublisher();
    void logProblem(const std::string& line);
    void listenerChanged(Platform::ServicePublisher::State state, const Platform::ServicePublisher::Error& error);
    void registrationChanged(bool added);

    // Connections.
    void acceptPending();
    bool makeRoom(const std::string& address);  // false: the new connection is refused
    void logCrowd(std::optional<SteadyTime>& logged, const std::string& line);
    void accept(QTcpSocket* socket, const std::string& address);
    void becameReady(Connected& connected);
    void cancel(std::int64_t id);
    void remove(std::int64_t id);
    void abandon(QTcpSocket* socket);
    void receive(std::int64_t id);
    void consume(const QByteArray& bytes, std::int64_t id);

    // Sending.
    struct EncodedStatus;
    void sendLibrary(Connected& connected);
    void sendStatus(Connected& connected);
    void write(Connected& connected, const QByteArray& shared, std::string_view rest = {});

    // Publishing and keeping awake.
    void schedulePublish();
    void publish();

    BridgeServer& owner_;
    const ServerServices services_;
    const ServerTuning tuning_;
    ProjectFollower follower_;

    std::unique_ptr<Listener> listener_;
    std::uint64_t listenerGenerations_ = 0;
    std::optional<std::string> lastProblem_;     // the listener's last failure line, until it is ready again
    std::map<std::int64_t, Connected> clients_;  // ordered by id
    std::int64_t nextClientID_ = 0;
    std::optional<BridgeStatus> status_;
    std::unique_ptr<EncodedStatus> statusLine_;  // status_ encoded, made at its first send
    std::optional<QByteArray> libraryLine_;      // the snapshot's library encoded, made at its first send
    bool publishScheduled_ = false;
    ServerSnapshot snapshot_;
    std::unique_ptr<QTimer> timer_;
    bool running_ = false;
    std::stop_token stop_;  // of the current run
    std::unique_ptr<Platform::IdleInhibitor> inhibitor_;
    bool keepingAwake_ = false;
    // When each sentence about a crowd was last logged; a crowd that goes on is not logged again at once.
    std::optional<SteadyTime> addressFullLogged_;
    std::optional<SteadyTime> serverFullLogged_;
    std::optional<SteadyTime> refusedLogged_;
};
