#include "sync/ServerWorker.h"

#include "platform/TcpKeepAlive.h"
#include "platform/Text.h"
#include "sync/BridgeServer.h"
#include "sync/BridgeServerText.h"
#include "sync/SyncLog.h"

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace T = BridgeServerText;
using namespace std::chrono_literals;

namespace {

constexpr auto helloLogSpacing = 2s;

// The wait the retry sentences name: the one users run with. Tests that
// shorten the wait keep the sentence users read.
constexpr std::chrono::seconds retryDelayNamed = ServerTuning::standardListenerRetryDelay;

}  // namespace

struct ServerWorker::Listener {
    std::uint64_t generation = 0;
    std::string serviceName;
    std::unique_ptr<QTcpServer> tcp;
    std::unique_ptr<Platform::ServicePublisher> publisher;
};

ServerWorker::ServerWorker(BridgeServer& owner, ServerServices services, ServerTuning tuning)
    : owner_(owner), services_(std::move(services)), tuning_(tuning), follower_(owner.fixedProject(), services_) {}

ServerWorker::~ServerWorker() = default;

void ServerWorker::start() {
    if (running_) return;
    running_ = true;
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
    turningAway_ = false;
    snapshot_.listening = false;
    snapshot_.advertised = false;
    publish();
}

void ServerWorker::setStatus(const BridgeStatus& status) {
    if (status_ && *status_ == status) return;
    status_ = status;
    for (auto& [id, connected] : clients_) {
        if (connected.ready) sendStatus(connected);
    }
}

void ServerWorker::log(const std::string& line) {
    if (owner_.onLog) owner_.onLog(line);
}

// Follows the open SoundSwitch project once a second.
void ServerWorker::refresh() {
    const ProjectFollower::Actions actions = follower_.refresh(snapshot_, clients_.size());
    for (const auto& line : actions.log) log(line);
    if (actions.disconnectAll) {
        for (const auto& [id, connected] : clients_) cancel(id);
    }
    if (actions.send && snapshot_.library) {
        for (auto& [id, connected] : clients_) {
            if (connected.ready) send(connected, *snapshot_.library);
        }
    }
    if (actions.publish) publish();
}

// ---- the listener: a TCP server and its advertisement

void ServerWorker::startListener() {
    if (!running_ || listener_) return;
    const std::string name = BridgeServer::serviceName(services_.hostName());
    snapshot_.serviceName = name;

    auto tcp = std::make_unique<QTcpServer>();
    if (!tcp->listen(QHostAddress::Any, 0)) {  // dual stack, a port the system chooses
        const std::string description = tcp->errorString().toStdString();
        snapshot_.error = description;
        log(T::cantListen(description, retryDelayNamed));
        publish();
        retryListenerLater();
        return;
    }
    listener_ =
        std::make_unique<Listener>(Listener{++listenerGenerations_, name, std::move(tcp), services_.publisher()});
    const auto generation = listener_->generation;
    connect(listener_->tcp.get(), &QTcpServer::newConnection, this, [this] { acceptPending(); });
    listener_->publisher->start(
        name, std::string(SoundSwitchLibrary::serviceType), listener_->tcp->serverPort(),
        {[this, generation](Platform::ServicePublisher::State state, const Platform::ServicePublisher::Error& error) {
             if (isCurrent(generation)) listenerChanged(state, error);
         },
         [this, generation](bool added) {
             if (isCurrent(generation)) registrationChanged(added);
         }});
}

bool ServerWorker::isCurrent(std::uint64_t generation) const {
    return listener_ && listener_->generation == generation;
}

void ServerWorker::retryListenerLater() {
    QTimer::singleShot(tuning_.listenerRetryDelay, this, [this] { startListener(); });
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

void ServerWorker::listenerChanged(Platform::ServicePublisher::State state, const Platform::ServicePublisher::Error& error) {
    switch (state) {
    case Platform::ServicePublisher::State::waiting:
        snapshot_.listening = false;
        snapshot_.error = error.description;
        snapshot_.localNetworkDenied = error.denied;
        log(T::listenerWaiting(error.description));
        break;
    case Platform::ServicePublisher::State::failed:
        snapshot_.listening = false;
        snapshot_.advertised = false;
        snapshot_.error = error.description;
        snapshot_.localNetworkDenied = error.denied;
        log(T::listenerFailed(error.description, retryDelayNamed));
        retireListener();
        retryListenerLater();
        break;
    case Platform::ServicePublisher::State::ready: {
        const auto port = listener_->tcp->serverPort();
        snapshot_.listening = true;
        snapshot_.port = port == 0 ? std::nullopt : std::optional<std::uint16_t>(port);
        snapshot_.error.reset();
        snapshot_.localNetworkDenied = false;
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
        if (clients_.size() >= tuning_.maxPads) {
            if (!turningAway_) {
                turningAway_ = true;
                log(T::tooManyPads(tuning_.maxPads));
            }
            qCDebug(syncLog) << "Refused a connection from" << socket->peerAddress().toString() << "(server full)";
            abandon(socket);
            continue;
        }
        accept(socket);
    }
}

void ServerWorker::accept(QTcpSocket* socket) {
    socket->setParent(this);  // outlives the listener that accepted it
    Platform::setTcpKeepAlive(static_cast<int>(socket->socketDescriptor()), 30s, 10s, 3);
    socket->setReadBufferSize(maxLineLength);
    // Lines are written whole; waiting to coalesce them only delays the last bytes.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const std::int64_t id = ++nextClientID_;
    Connected& connected = clients_[id];
    connected.socket = socket;
    connected.client =
        ServerClient{id, BridgeServer::clientName(socket->peerAddress().toString().toStdString()), std::nullopt};
    connect(socket, &QTcpSocket::readyRead, this, [this, id] { receive(id); });
    connect(socket, &QTcpSocket::disconnected, this, [this, id] { cancel(id); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, id] { cancel(id); });
    publish();
    becameReady(connected);
}

void ServerWorker::becameReady(Connected& connected) {
    connected.ready = true;
    log(T::padConnected(connected.client.address));
    if (snapshot_.library) send(connected, *snapshot_.library);
    if (status_) sendStatus(connected);
}

void ServerWorker::cancel(std::int64_t id) {
    QMetaObject::invokeMethod(
        this, [this, id] { end(id); }, Qt::QueuedConnection);
}

void ServerWorker::end(std::int64_t id) {
    const auto found = clients_.find(id);
    if (found == clients_.end()) return;
    const std::string address = found->second.client.address;
    abandon(found->second.socket);
    clients_.erase(found);
    if (clients_.size() < tuning_.maxPads) turningAway_ = false;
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

template <BridgeLine Message>
void ServerWorker::send(Connected& connected, const Message& message) {
    std::string line;
    try {
        line = message.encodedLine();
    } catch (const std::exception&) {
        return;  // a line that cannot be written is not sent
    }
    QTcpSocket* socket = connected.socket;
    const bool written = socket->write(line.data(), static_cast<qint64>(line.size())) >= 0;
    // A Pad that stops reading must not make the server hold its lines without end.
    if (!written || socket->bytesToWrite() > tuning_.maxBacklog) {
        qCDebug(syncLog) << "Dropped" << connected.client.address.c_str() << "as it stopped reading";
        cancel(connected.client.id);
    }
}

void ServerWorker::sendStatus(Connected& connected) {
    BridgeStatus stamped = *status_;
    stamped.sentAt = services_.now();
    send(connected, stamped);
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
    for (const auto& [id, connected] : clients_) snapshot_.clients.push_back(connected.client);
    if (running_ && !clients_.empty()) {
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
