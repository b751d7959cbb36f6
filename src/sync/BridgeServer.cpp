#include "sync/BridgeServer.h"

#include "platform/HostName.h"
#include "platform/TcpKeepAlive.h"
#include "platform/Text.h"
#include "sync/ProjectFollower.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <map>

namespace {

using namespace std::chrono_literals;
using SteadyTime = std::chrono::steady_clock::time_point;

constexpr std::int64_t maxLineLength = 4096;
constexpr auto helloLogSpacing = 2s;
const std::string keepAwakeReason = "Ostrel Pad is connected: SoundSwitch stops hearing MIDI after the Mac sleeps.";

}  // namespace

BridgeServer::Services BridgeServer::Services::live() {
    Services services;
    services.publisher = Platform::makeAvahiPublisher;
    services.inhibitor = [] { return std::make_unique<Platform::LogindIdleInhibitor>(); };
    services.hostName = [] { return Platform::localizedHostName(); };
    services.now = [] { return std::chrono::system_clock::now(); };
    services.steadyNow = [] { return std::chrono::steady_clock::now(); };
    services.preferences = std::make_shared<Platform::PlistSoundSwitchPreferences>();
    services.fileStamp = ProjectFollower::modificationStamp;
    services.readProject = LibraryReader::read;
    return services;
}

// Everything of the server that lives on its thread. Connections are known by
// their client id; a socket is ended only by a queued cancel, never while the
// map of connections is being walked.
class BridgeServer::Queue : public QObject {
public:
    Queue(BridgeServer& owner, Services services, Tuning tuning)
        : owner_(owner), services_(std::move(services)), tuning_(tuning), follower_(owner.fixedProject(), services_) {}

    void start() {
        if (running_) return;
        running_ = true;
        startListener();
        timer_ = std::make_unique<QTimer>();
        timer_->setTimerType(Qt::PreciseTimer);
        connect(timer_.get(), &QTimer::timeout, this, [this] { refresh(); });
        timer_->start(tuning_.refreshInterval);
        refresh();
    }

    void stop() {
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

    void setStatus(const BridgeStatus& status) {
        if (status_ && *status_ == status) return;
        status_ = status;
        for (auto& [id, connected] : clients_) {
            if (connected.ready) sendStatus(connected);
        }
    }

private:
    struct Listener {
        std::uint64_t generation = 0;
        std::string serviceName;
        std::unique_ptr<QTcpServer> tcp;
        std::unique_ptr<Platform::ServicePublisher> publisher;
    };

    struct Connected {
        QTcpSocket* socket = nullptr;
        Client client;
        LineReader reader{maxLineLength};
        std::optional<SteadyTime> helloLogged;
        bool ready = false;
    };

    void log(const std::string& line) {
        if (owner_.onLog) owner_.onLog(line);
    }

    // Follows the open SoundSwitch project once a second.
    void refresh() {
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

    void startListener() {
        if (!running_ || listener_) return;
        const std::string name = serviceName(services_.hostName());
        snapshot_.serviceName = name;

        auto tcp = std::make_unique<QTcpServer>();
        if (!tcp->listen(QHostAddress::Any, 0)) {  // dual stack, a port the system chooses
            const std::string description = tcp->errorString().toStdString();
            snapshot_.error = description;
            log("Can't listen: " + description + ". Trying again in 5 s.");
            publish();
            retryListenerLater();
            return;
        }
        listener_ =
            std::make_unique<Listener>(Listener{++listenerGenerations_, name, std::move(tcp), services_.publisher()});
        const auto generation = listener_->generation;
        connect(listener_->tcp.get(), &QTcpServer::newConnection, this, [this] { acceptPending(); });
        listener_->publisher->start(name, std::string(SoundSwitchLibrary::serviceType), listener_->tcp->serverPort(),
                                    {[this, generation](Platform::ServicePublisher::State state,
                                                        const Platform::ServicePublisher::Error& error) {
                                         if (isCurrent(generation)) listenerChanged(state, error);
                                     },
                                     [this, generation](bool added) {
                                         if (isCurrent(generation)) registrationChanged(added);
                                     }});
    }

    bool isCurrent(std::uint64_t generation) const { return listener_ && listener_->generation == generation; }

    void retryListenerLater() {
        QTimer::singleShot(tuning_.listenerRetryDelay, this, [this] { startListener(); });
    }

    // Stops the listener at once; its objects go on the next turn of the event
    // loop, as this may run inside one of their own callbacks.
    void retireListener() {
        if (!listener_) return;
        listener_->tcp->close();
        listener_->tcp->disconnect(this);
        std::shared_ptr<Listener> retired = std::move(listener_);
        QMetaObject::invokeMethod(
            this, [retired] {}, Qt::QueuedConnection);
    }

    void listenerChanged(Platform::ServicePublisher::State state, const Platform::ServicePublisher::Error& error) {
        switch (state) {
        case Platform::ServicePublisher::State::waiting:
            snapshot_.listening = false;
            snapshot_.error = error.description;
            snapshot_.localNetworkDenied = error.denied;
            log("Network listener waiting: " + error.description);
            break;
        case Platform::ServicePublisher::State::failed:
            snapshot_.listening = false;
            snapshot_.advertised = false;
            snapshot_.error = error.description;
            snapshot_.localNetworkDenied = error.denied;
            log("Network listener failed: " + error.description + ". Trying again in 5 s.");
            retireListener();
            retryListenerLater();
            break;
        case Platform::ServicePublisher::State::ready: {
            const auto port = listener_->tcp->serverPort();
            snapshot_.listening = true;
            snapshot_.port = port == 0 ? std::nullopt : std::optional<std::uint16_t>(port);
            snapshot_.error.reset();
            snapshot_.localNetworkDenied = false;
            log("Listening on port " + std::to_string(port) + ".");
            break;
        }
        }
        publish();
    }

    void registrationChanged(bool added) {
        snapshot_.advertised = added;
        log(added ? "Advertising \"" + listener_->serviceName + "\" on the local network."
                  : "No longer advertised on the local network.");
        publish();
    }

    // ---- connections

    void acceptPending() {
        while (QTcpSocket* socket = listener_ ? listener_->tcp->nextPendingConnection() : nullptr) {
            if (clients_.size() >= tuning_.maxPads) {
                if (!turningAway_) {
                    turningAway_ = true;
                    log("Too many Ostrel Pads: connections beyond " + std::to_string(tuning_.maxPads) + " are closed.");
                }
                abandon(socket);
                continue;
            }
            accept(socket);
        }
    }

    void accept(QTcpSocket* socket) {
        socket->setParent(this);  // outlives the listener that accepted it
        Platform::setTcpKeepAlive(static_cast<int>(socket->socketDescriptor()), 30s, 10s, 3);
        socket->setReadBufferSize(maxLineLength);
        // Lines are written whole; waiting to coalesce them only delays the last bytes.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        const std::int64_t id = ++nextClientID_;
        Connected& connected = clients_[id];
        connected.socket = socket;
        connected.client = Client{id, clientName(socket->peerAddress().toString().toStdString()), std::nullopt};
        connect(socket, &QTcpSocket::readyRead, this, [this, id] { receive(id); });
        connect(socket, &QTcpSocket::disconnected, this, [this, id] { cancel(id); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, id] { cancel(id); });
        publish();
        becameReady(connected);
    }

    void becameReady(Connected& connected) {
        connected.ready = true;
        log("Ostrel Pad connected (" + connected.client.address + ").");
        if (snapshot_.library) send(connected, *snapshot_.library);
        if (status_) sendStatus(connected);
    }

    void cancel(std::int64_t id) {
        QMetaObject::invokeMethod(
            this, [this, id] { end(id); }, Qt::QueuedConnection);
    }

    void end(std::int64_t id) {
        const auto found = clients_.find(id);
        if (found == clients_.end()) return;
        const std::string address = found->second.client.address;
        abandon(found->second.socket);
        clients_.erase(found);
        if (clients_.size() < tuning_.maxPads) turningAway_ = false;
        log("Ostrel Pad disconnected (" + address + ").");
        publish();
    }

    void abandon(QTcpSocket* socket) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }

    void receive(std::int64_t id) {
        const auto found = clients_.find(id);
        if (found == clients_.end()) return;
        QTcpSocket* socket = found->second.socket;
        while (socket->bytesAvailable() > 0) {
            const QByteArray chunk = socket->read(maxLineLength);
            if (chunk.isEmpty()) break;
            consume(chunk, id);
        }
    }

    void consume(const QByteArray& bytes, std::int64_t id) {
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
            log("Ostrel Pad (" + connected.client.address + ") sends over " + describe(*hello) + ", version " +
                printable(hello->app) + ".");
        }
        schedulePublish();
    }

    // ---- sending

    template <BridgeLine Message>
    void send(Connected& connected, const Message& message) {
        std::string line;
        try {
            line = message.encodedLine();
        } catch (const std::exception&) {
            return;  // a line that cannot be written is not sent
        }
        QTcpSocket* socket = connected.socket;
        const bool written = socket->write(line.data(), static_cast<qint64>(line.size())) >= 0;
        // A Pad that stops reading must not make the server hold its lines without end.
        if (!written || socket->bytesToWrite() > tuning_.maxBacklog) cancel(connected.client.id);
    }

    void sendStatus(Connected& connected) {
        BridgeStatus stamped = *status_;
        stamped.sentAt = services_.now();
        send(connected, stamped);
    }

    // ---- publishing and keeping awake

    void schedulePublish() {
        if (publishScheduled_) return;
        publishScheduled_ = true;
        QTimer::singleShot(tuning_.helloPublishDelay, this, [this] {
            publishScheduled_ = false;
            publish();
        });
    }

    void publish() {
        snapshot_.clients.clear();
        for (const auto& [id, connected] : clients_) snapshot_.clients.push_back(connected.client);
        if (running_ && !clients_.empty()) {
            if (!keepingAwake_) {
                if (!inhibitor_) inhibitor_ = services_.inhibitor();
                if (inhibitor_->take(keepAwakeReason)) {
                    keepingAwake_ = true;
                    log("Keeping the Mac awake while Ostrel Pad is connected.");
                }
            }
        } else if (keepingAwake_) {
            inhibitor_->release();
            keepingAwake_ = false;
            log("No Ostrel Pad connected: the Mac may sleep again.");
        }
        snapshot_.keepingAwake = keepingAwake_;
        if (owner_.onChange) owner_.onChange(snapshot_);
    }

    BridgeServer& owner_;
    const Services services_;
    const Tuning tuning_;
    ProjectFollower follower_;

    std::unique_ptr<Listener> listener_;
    std::uint64_t listenerGenerations_ = 0;
    std::map<std::int64_t, Connected> clients_;  // ordered by id
    std::int64_t nextClientID_ = 0;
    std::optional<BridgeStatus> status_;
    bool publishScheduled_ = false;
    Snapshot snapshot_;
    std::unique_ptr<QTimer> timer_;
    bool running_ = false;
    std::unique_ptr<Platform::IdleInhibitor> inhibitor_;
    bool keepingAwake_ = false;
    bool turningAway_ = false;  // the refusal of further Pads was logged for this crowd
};

BridgeServer::BridgeServer(std::optional<std::filesystem::path> fixedProject, Services services, Tuning tuning)
    : fixedProject_(std::move(fixedProject)), queue_(new Queue(*this, std::move(services), tuning)) {
    thread_.setObjectName(QStringLiteral("ostrelpad.bridge-server"));
    queue_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, queue_, &QObject::deleteLater);
    thread_.start();
}

BridgeServer::~BridgeServer() {
    thread_.quit();
    thread_.wait();
}

void BridgeServer::start() {
    QMetaObject::invokeMethod(
        queue_, [queue = queue_] { queue->start(); }, Qt::QueuedConnection);
}

void BridgeServer::stop() {
    QMetaObject::invokeMethod(
        queue_, [queue = queue_] { queue->stop(); }, Qt::QueuedConnection);
}

void BridgeServer::setStatus(const BridgeStatus& status) {
    QMetaObject::invokeMethod(
        queue_, [queue = queue_, status] { queue->setStatus(status); }, Qt::QueuedConnection);
}
