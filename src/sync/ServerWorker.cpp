#include "sync/ServerWorker.h"

#include "platform/TcpKeepAlive.h"
#include "platform/Text.h"
#include "sync/BridgeServer.h"
#include "sync/BridgeServerLimits.h"
#include "sync/BridgeServerText.h"
#include "sync/SyncLog.h"

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <limits>

namespace T = BridgeServerText;
using namespace std::chrono_literals;

namespace {

constexpr auto helloLogSpacing = 2s;
constexpr auto crowdLogSpacing = 1min;

// The wait the retry sentences name: the one users run with. Tests that
// shorten the wait keep the sentence users read.
constexpr std::chrono::seconds retryDelayNamed = ServerTuning::standardListenerRetryDelay;

}  // namespace

// The TCP listener stays while its advertisement fails and is tried again,
// so Pads that know its address keep reaching it.
struct ServerWorker::Listener {
    std::uint64_t id = 0;
    std::unique_ptr<QTcpServer> tcp;
    std::string serviceName;
    std::uint64_t publisherGeneration = 0;  // tells the current publisher's reports from a dropped one's
    std::unique_ptr<Platform::ServicePublisher> publisher;
};

struct ServerWorker::EncodedStatus {
    QByteArray head;                  // shared by every Pad
    BridgeStatus::StampedLine parts;  // its head moved into `head`
};

ServerWorker::ServerWorker(BridgeServer& owner, ServerServices services, ServerTuning tuning)
    : owner_(owner), services_(std::move(services)), tuning_(tuning), follower_(owner.fixedProject(), services_) {}

ServerWorker::~ServerWorker() = default;

void ServerWorker::start(std::stop_token stop) {
    if (running_) return;
    running_ = true;
    stop_ = std::move(stop);
    lastProblem_.reset();
    startListener();
    timer_ = std::make_unique<QTimer>();
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_.get(), &QTimer::timeout, this, [this] { refresh(); });
    timer_->start(tuning_.refreshInterval);
    refresh();
}

void ServerWorker::stop() {
    running_ = false;
    timer_.reset();
    retireListener();
    auto ended = std::move(clients_);
    clients_.clear();
    for (auto& [id, connected] : ended) abandon(connected.socket);
    addressFullLogged_.reset();
    serverFullLogged_.reset();
    refusedLogged_.reset();
    snapshot_.listening = false;
    snapshot_.advertised = false;
    publish();
}

void ServerWorker::setStatus(const BridgeStatus& status) {
    if (status_ && *status_ == status) return;
    status_ = status;
    statusLine_.reset();
    for (auto& [id, connected] : clients_) {
        if (connected.ready) sendStatus(connected);
    }
}

void ServerWorker::log(const std::string& line) {
    if (owner_.onLog) owner_.onLog(line);
}

// Follows the open SoundSwitch project once a second.
void ServerWorker::refresh() {
    // A stop is on its way: the project is not followed any more.
    if (stop_.stop_requested()) return;
    const ProjectFollower::Actions actions = follower_.refresh(snapshot_, clients_.size(), stop_);
    // The follower changes the library only in a tick that sends or publishes.
    if (actions.send || actions.publish || actions.disconnectAll) libraryLine_.reset();
    for (const auto& line : actions.log) log(line);
    if (actions.disconnectAll) {
        for (const auto& [id, connected] : clients_) cancel(id);
    }
    if (actions.send && snapshot_.library) {
        for (auto& [id, connected] : clients_) {
            if (connected.ready) sendLibrary(connected);
        }
    }
    if (actions.publish) publish();
}

// ---- the listener: a TCP server and its advertisement

void ServerWorker::startListener() {
    if (!running_ || listener_) return;
    snapshot_.serviceName = BridgeServer::serviceName(services_.hostName());

    auto tcp = std::make_unique<QTcpServer>();
    // The kernel cuts this to its own maximum (net.core.somaxconn); a short
    // queue makes Pads wait out a SYN retransmit while others connect.
    tcp->setListenBacklogSize(std::numeric_limits<int>::max());
    if (!tcp->listen(QHostAddress::Any, tuning_.listenerPort)) {
        const std::string description = tcp->errorString().toStdString();
        snapshot_.error = description;
        log(T::cantListen(description, retryDelayNamed));
        publish();
        retryListenerLater();
        return;
    }
    listener_ = std::make_unique<Listener>();
    listener_->id = ++listenerGenerations_;
    listener_->tcp = std::move(tcp);
    connect(listener_->tcp.get(), &QTcpServer::newConnection, this, [this] { acceptPending(); });
    startPublisher();
}

void ServerWorker::startPublisher() {
    if (!running_ || !listener_ || listener_->publisher) return;
    const std::string name = BridgeServer::serviceName(services_.hostName());
    snapshot_.serviceName = name;
    listener_->serviceName = name;
    const auto generation = ++listenerGenerations_;
    listener_->publisherGeneration = generation;
    listener_->publisher = services_.publisher();
    listener_->publisher->start(
        name, std::string(SoundSwitchLibrary::serviceType), listener_->tcp->serverPort(),
        {[this, generation](Platform::ServicePublisher::State state, const Platform::ServicePublisher::Error& error) {
             if (isCurrent(generation)) listenerChanged(state, error);
         },
         [this, generation](bool added) {
             if (isCurrent(generation)) registrationChanged(added);
         }});
}

bool ServerWorker::isCurrent(std::uint64_t publisherGeneration) const {
    return listener_ && listener_->publisher && listener_->publisherGeneration == publisherGeneration;
}

void ServerWorker::retryListenerLater() {
    QTimer::singleShot(tuning_.listenerRetryDelay, this, [this] { startListener(); });
}

void ServerWorker::retryPublisherLater() {
    const auto id = listener_->id;
    QTimer::singleShot(tuning_.listenerRetryDelay, this, [this, id] {
        if (listener_ && listener_->id == id) startPublisher();
    });
}

// Stops the listener at once; its objects go on the next turn of the event
// loop, as this may run inside one of their own callbacks.
void ServerWorker::retireListener() {
    if (!listener_) return;
    listener_->tcp->close();
    listener_->tcp->disconnect(this);
    std::shared_ptr<Listener> retired = std::move(listener_);
    QMetaObject::invokeMethod(
        this, [retired] {}, Qt::QueuedConnection);
}

// Drops the advertisement and keeps the TCP listener; the publisher goes on
// the next turn of the event loop, as this runs inside its own callback.
void ServerWorker::retirePublisher() {
    std::shared_ptr<Platform::ServicePublisher> retired = std::move(listener_->publisher);
    QMetaObject::invokeMethod(
        this, [retired] {}, Qt::QueuedConnection);
}

// A publisher tried again every few seconds meets the same failure each time;
// the log says it once, and again only when it changes or was over meanwhile.
void ServerWorker::logProblem(const std::string& line) {
    if (lastProblem_ == line) return;
    lastProblem_ = line;
    log(line);
}

void ServerWorker::listenerChanged(Platform::ServicePublisher::State state,
                                   const Platform::ServicePublisher::Error& error) {
    switch (state) {
    case Platform::ServicePublisher::State::waiting:
        snapshot_.listening = false;
        snapshot_.error = error.description;
        snapshot_.localNetworkDenied = error.denied;
        logProblem(T::listenerWaiting(error.description));
        break;
    case Platform::ServicePublisher::State::failed:
        snapshot_.listening = false;
        snapshot_.advertised = false;
        snapshot_.error = error.description;
        snapshot_.localNetworkDenied = error.denied;
        logProblem(T::listenerFailed(error.description, retryDelayNamed));
        retirePublisher();
        retryPublisherLater();
        break;
    case Platform::ServicePublisher::State::ready: {
        const auto port = listener_->tcp->serverPort();
        snapshot_.listening = true;
        snapshot_.port = port == 0 ? std::nullopt : std::optional<std::uint16_t>(port);
        snapshot_.error.reset();
        snapshot_.localNetworkDenied = false;
        lastProblem_.reset();
        log(T::listening(port));
        break;
    }
    }
    publish();
}

void ServerWorker::registrationChanged(bool added) {
    snapshot_.advertised = added;
    log(added ? T::advertising(listener_->serviceName) : std::string(T::notAdvertised));
    publish();
}

// ---- connections

void ServerWorker::acceptPending() {
    while (QTcpSocket* socket = listener_ ? listener_->tcp->nextPendingConnection() : nullptr) {
        // A peer that reset its connection while it waited to be accepted has
        // left no address behind: it is gone and takes no one's place.
        const QHostAddress peer = socket->peerAddress();
        if (peer.isNull()) {
            qCDebug(syncLog) << "Closed a connection whose peer had already gone";
            abandon(socket);
            continue;
        }
        const std::string address = BridgeServer::clientName(peer.toString().toStdString());
        if (makeRoom(address))
            accept(socket, address);
        else
            abandon(socket);
    }
}

// Memory stays bounded without handing the server to whoever connects most:
// BridgeServerLimits decides which connection makes room for a new one.
bool ServerWorker::makeRoom(const std::string& address) {
    std::vector<BridgeServerLimits::Open> open;
    open.reserve(clients_.size());
    for (const auto& [id, connected] : clients_)
        open.push_back({id, connected.client.address, connected.client.hello.has_value()});
    const auto room = BridgeServerLimits::makeRoom(open, address, tuning_.maxPads, tuning_.maxPadsPerPeer);
    using Kind = BridgeServerLimits::Room::Kind;
    switch (room.kind) {
    case Kind::admit: return true;
    case Kind::refuse:
        logCrowd(refusedLogged_, T::tooManyPads(tuning_.maxPads));
        qCDebug(syncLog) << "Refused a connection from" << address.c_str() << "(server full)";
        return false;
    case Kind::replaceOwnOldest:
        logCrowd(addressFullLogged_, T::tooManyFromPeer(address, tuning_.maxPadsPerPeer));
        break;
    case Kind::replaceWhenFull: logCrowd(serverFullLogged_, T::tooManyConnections(tuning_.maxPads)); break;
    }
    qCDebug(syncLog) << "Closed a connection from" << clients_.at(room.victim).client.address.c_str()
                     << "to make room for one from" << address.c_str();
    remove(room.victim);
    return true;
}

// A crowd makes room again and again; its sentence goes to the log once a minute at most.
void ServerWorker::logCrowd(std::optional<SteadyTime>& logged, const std::string& line) {
    const SteadyTime now = services_.steadyNow();
    if (logged && now - *logged < crowdLogSpacing) return;
    logged = now;
    log(line);
}

void ServerWorker::accept(QTcpSocket* socket, const std::string& address) {
    socket->setParent(this);  // outlives the listener that accepted it
    Platform::setTcpKeepAlive(static_cast<int>(socket->socketDescriptor()), 30s, 10s, 3);
    socket->setReadBufferSize(maxLineLength);
    // Lines are written whole; waiting to coalesce them only delays the last bytes.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const std::int64_t id = ++nextClientID_;
    Connected& connected = clients_[id];
    connected.socket = socket;
    connected.client = ServerClient{id, address, std::nullopt};
    connect(socket, &QTcpSocket::readyRead, this, [this, id] { receive(id); });
    connect(socket, &QTcpSocket::disconnected, this, [this, id] { cancel(id); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, id] { cancel(id); });
    becameReady(connected);
}

// The Pad's library and status go out at once; it is logged and published
// when it says hello.
void ServerWorker::becameReady(Connected& connected) {
    connected.ready = true;
    if (snapshot_.library) sendLibrary(connected);
    if (status_) sendStatus(connected);
}

void ServerWorker::cancel(std::int64_t id) {
    QMetaObject::invokeMethod(
        this, [this, id] { remove(id); }, Qt::QueuedConnection);
}

void ServerWorker::remove(std::int64_t id) {
    const auto found = clients_.find(id);
    if (found == clients_.end()) return;
    const bool pad = found->second.client.hello.has_value();
    const std::string address = found->second.client.address;
    abandon(found->second.socket);
    clients_.erase(found);
    if (!pad) return;
    log(T::padDisconnected(address));
    publish();
}

void ServerWorker::abandon(QTcpSocket* socket) {
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void ServerWorker::receive(std::int64_t id) {
    const auto found = clients_.find(id);
    if (found == clients_.end()) return;
    QTcpSocket* socket = found->second.socket;
    while (socket->bytesAvailable() > 0) {
        const QByteArray chunk = socket->read(maxLineLength);
        if (chunk.isEmpty()) break;
        consume(chunk, id);
    }
}

void ServerWorker::consume(const QByteArray& bytes, std::int64_t id) {
    const auto found = clients_.find(id);
    if (found == clients_.end()) return;
    Connected& connected = found->second;
    const std::optional<AppHello> previous = connected.client.hello;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    for (const auto& line : connected.reader.lines({data, static_cast<std::size_t>(bytes.size())})) {
        if (auto hello = BridgeServer::hello({reinterpret_cast<const char*>(line.data()), line.size()}))
            connected.client.hello = std::move(*hello);
    }
    const auto& hello = connected.client.hello;
    if (!hello || hello == previous) return;
    if (!previous) log(T::padConnected(connected.client.address));
    if (previous && Platform::Text::equal(previous->route, hello->route)) return schedulePublish();
    const SteadyTime now = services_.steadyNow();
    if (!connected.helloLogged || now - *connected.helloLogged >= helloLogSpacing) {
        connected.helloLogged = now;
        log(T::padSendsOver(connected.client.address, BridgeServer::describe(*hello),
                            BridgeServer::printable(hello->app)));
    }
    schedulePublish();
}

// ---- sending

// Each line is encoded once and its bytes are shared by every Pad's socket;
// a status differs per Pad only in its send time, written after the shared part.

void ServerWorker::sendLibrary(Connected& connected) {
    if (!libraryLine_) {
        libraryLine_.emplace();
        try {
            *libraryLine_ = QByteArray::fromStdString(snapshot_.library->encodedLine());
        } catch (const std::exception&) {
            // a line that cannot be written is not sent
        }
    }
    if (!libraryLine_->isEmpty()) write(connected, *libraryLine_);
}

void ServerWorker::sendStatus(Connected& connected) {
    if (!statusLine_) {
        try {
            BridgeStatus::StampedLine parts = status_->encodedForSending();
            const QByteArray head = QByteArray::fromStdString(parts.head);
            parts.head.clear();
            statusLine_ = std::make_unique<EncodedStatus>(EncodedStatus{head, std::move(parts)});
        } catch (const std::exception&) {
            return;  // tried again at the next send; a status that cannot be written is not sent
        }
    }
    write(connected, statusLine_->head, statusLine_->parts.rest(services_.now()));
}

void ServerWorker::write(Connected& connected, const QByteArray& shared, std::string_view rest) {
    QTcpSocket* socket = connected.socket;
    bool written = socket->write(shared) >= 0;
    if (written && !rest.empty()) written = socket->write(rest.data(), static_cast<qint64>(rest.size())) >= 0;
    // The first Pads get their bytes while the others' are still being queued.
    if (written) socket->flush();
    // A Pad that stops reading must not make the server hold its lines without end.
    if (!written || socket->bytesToWrite() > tuning_.maxBacklog) {
        qCDebug(syncLog) << "Dropped" << connected.client.address.c_str() << "as it stopped reading";
        cancel(connected.client.id);
    }
}

// ---- publishing and keeping awake

void ServerWorker::schedulePublish() {
    if (publishScheduled_) return;
    publishScheduled_ = true;
    QTimer::singleShot(tuning_.helloPublishDelay, this, [this] {
        publishScheduled_ = false;
        publish();
    });
}

void ServerWorker::publish() {
    snapshot_.clients.clear();
    for (const auto& [id, connected] : clients_)
        if (connected.client.hello) snapshot_.clients.push_back(connected.client);
    if (running_ && !snapshot_.clients.empty()) {
        if (!keepingAwake_) {
            if (!inhibitor_) inhibitor_ = services_.inhibitor();
            if (inhibitor_->take(std::string(T::keepAwakeReason))) {
                keepingAwake_ = true;
                log(std::string(T::keepingAwake));
            }
        }
    } else if (keepingAwake_) {
        inhibitor_->release();
        keepingAwake_ = false;
        log(std::string(T::maySleep));
    }
    snapshot_.keepingAwake = keepingAwake_;
    if (owner_.onChange) owner_.onChange(snapshot_);
}
