#include "platform/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

namespace Platform {

namespace {

// What a later start sends, and what the running copy answers once it has
// brought its window forward.
constexpr char request[] = "show\n";
constexpr char answer[] = "shown\n";

// The running copy may be busy starting up; the kernel queues the connection
// meanwhile, so this is how long a later start waits for it to answer.
constexpr int answerWaitMs = 10'000;

}  // namespace

SingleInstance::SingleInstance(QString name, QString folder, QObject* parent)
    : QObject(parent), name_(std::move(name)), folder_(std::move(folder)) {}

SingleInstance::~SingleInstance() = default;

SingleInstance::Claim SingleInstance::claim() {
    QString folder = folder_.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) : folder_;
    // Without a private runtime folder there is nowhere safe to meet another
    // copy; running is better than refusing to start.
    if (folder.isEmpty()) {
        qWarning("No runtime folder: Ostrel Bridge can't tell whether it already runs.");
        return Claim::first;
    }
    const QDir dir(folder);
    const QString socket = dir.filePath(name_ + QStringLiteral(".socket"));

    lock_ = std::make_unique<QLockFile>(dir.filePath(name_ + QStringLiteral(".lock")));
    // A lock is stale only when the copy that wrote it is gone, never by age:
    // a copy may run for weeks.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        const auto error = lock_->error();
        lock_.reset();
        if (error == QLockFile::LockFailedError) return handOver(socket);
        qWarning("Couldn't take the lock in %s: Ostrel Bridge can't tell whether it already runs.", qPrintable(folder));
        return Claim::first;
    }

    // The lock is ours, so a socket left there belongs to a copy that is gone.
    QLocalServer::removeServer(socket);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socket)) {
        qWarning("Couldn't listen on %s: %s", qPrintable(socket), qPrintable(server_->errorString()));
        return Claim::first;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (!peer->canReadLine()) {
                    // Anything longer than the request is not ours to answer.
                    if (peer->bytesAvailable() > qsizetype(sizeof request)) peer->abort();
                    return;
                }
                const bool asked = peer->readLine() == request;
                if (asked) {
                    emit activated();
                    peer->write(answer);
                }
                peer->disconnectFromServer();
            });
        }
    });
    return Claim::first;
}

SingleInstance::Claim SingleInstance::handOver(const QString& socket) {
    const QDeadlineTimer deadline(answerWaitMs);
    QLocalSocket peer;
    // The first copy takes the lock a moment before it listens.
    while (true) {
        peer.connectToServer(socket);
        if (peer.waitForConnected(static_cast<int>(deadline.remainingTime()))) break;
        if (deadline.hasExpired()) return Claim::unanswered;
        QThread::msleep(50);
    }
    peer.write(request);
    if (!peer.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return Claim::unanswered;
    while (!peer.canReadLine()) {
        if (deadline.hasExpired() || !peer.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return Claim::unanswered;
    }
    return peer.readLine() == answer ? Claim::handedOver : Claim::unanswered;
}

}  // namespace Platform
