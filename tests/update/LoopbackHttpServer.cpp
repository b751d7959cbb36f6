/*
 * A small HTTP server on this machine that gives tests prepared answers, including late, slow,
 * stalled and wrongly measured ones. It listens on a thread of its own, and each connection gets
 * an Exchange there, which reads one request head, looks up its path, sends the answer and closes.
 * The test's thread and the server's share the routes and the received requests, so both are
 * touched only under the mutex in Shared.
 */
#include "LoopbackHttpServer.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <future>

namespace UpdateTest {

namespace {

// Both the largest piece and the mark below which more is written. With 262,143 bytes waiting, one
// more piece may be added, so about 512 KiB is the most body data that waits in the socket.
constexpr qint64 pieceSize = 256 * 1024;

std::string reason(int status) {
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    default: return "Status";
    }
}

// One connection: reads the request head, answers, keeps the socket's
// buffer small while a large body goes out, closes at the end.
class Exchange : public QObject {
public:
    // Takes over the socket, so both go together once the connection ends. Deletion is deferred
    // because the signal comes from the socket itself.
    Exchange(QTcpSocket* socket, std::shared_ptr<LoopbackHttpServer::Shared> shared)
        : socket_(socket), shared_(std::move(shared)) {
        socket_->setParent(this);
        connect(socket_, &QTcpSocket::readyRead, this, [this] { readHead(); });
        connect(socket_, &QTcpSocket::bytesWritten, this, [this] { pump(); });
        connect(socket_, &QTcpSocket::disconnected, this, [this] { deleteLater(); });
    }

private:
    // The head can arrive in several pieces, so it is collected until the blank line that ends it.
    // What comes after the answer has been chosen is read and dropped, so a connection serves one
    // request.
    void readHead() {
        if (answered_) {
            socket_->readAll();
            return;
        }
        head_ += socket_->readAll().toStdString();
        const auto end = head_.find("\r\n\r\n");
        if (end == std::string::npos) return;
        answered_ = true;
        LoopbackHttpServer::Received received;
        const auto firstLine = head_.substr(0, head_.find("\r\n"));
        const auto space = firstLine.find(' ');
        // The path lies between the first and the last space. In "GET /a HTTP/1.1" these are at 3
        // and 6, so 2 characters are taken from position 4: "/a". A query would stay part of it.
        received.path = firstLine.substr(space + 1, firstLine.rfind(' ') - space - 1);
        std::size_t position = firstLine.size() + 2;
        while (position < end) {
            const auto lineEnd = head_.find("\r\n", position);
            const std::string line = head_.substr(position, lineEnd - position);
            const auto colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                // Header names are case-insensitive in HTTP, so they are stored in lower case and
                // tests must look them up that way. A repeated header keeps its last value.
                for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                received.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
            }
            position = lineEnd + 2;
        }
        {
            // The request is recorded before anything is sent, so a client that has its answer can
            // count on finding it in received(). The response is copied, so a later set() does not
            // change an answer under way.
            std::lock_guard lock(shared_->mutex);
            shared_->received.push_back(received);
            const auto route = shared_->routes.find(received.path);
            if (route != shared_->routes.end()) {
                response_ = route->second;
            } else {
                response_.status = 404;
                response_.body = "not here";
            }
        }
        if (response_.delayMilliseconds > 0) {
            // With `this` as its context the timer is dropped if the client disconnects first and
            // the exchange is deleted.
            QTimer::singleShot(response_.delayMilliseconds, this, [this] { answer(); });
        } else {
            answer();
        }
    }

    void answer() {
        if (response_.file) {
            file_ = std::make_unique<QFile>(QString::fromStdString(response_.file->string()));
            file_->open(QIODevice::ReadOnly);
            total_ = file_->size();
        } else {
            total_ = static_cast<qint64>(response_.body.size());
        }
        // Limits what is sent, not what is announced: a body of 100 bytes with a stall after 10
        // still says Content-Length 100, so the client goes on waiting for 90.
        if (response_.stallAfter) total_ = std::min<qint64>(total_, *response_.stallAfter);
        std::string out = "HTTP/1.1 " + std::to_string(response_.status) + " " + reason(response_.status) + "\r\n";
        const std::int64_t length = response_.contentLength
                                        ? *response_.contentLength
                                        : (file_ ? file_->size() : static_cast<qint64>(response_.body.size()));
        // A negative length in the response leaves the header out, and the client then learns the
        // end from the close.
        if (length >= 0) out += "Content-Length: " + std::to_string(length) + "\r\n";
        for (const auto& [name, value] : response_.headers) out += name + ": " + value + "\r\n";
        out += "Connection: close\r\n\r\n";
        socket_->write(out.data(), static_cast<qint64>(out.size()));
        pump();
    }

    // Runs after the head, whenever the socket has sent something and after each pause of a
    // trickle. `sent_` carries the position from one call to the next.
    void pump() {
        if (!answered_ || finished_ || pausing_) return;
        while (sent_ < total_ && socket_->bytesToWrite() < pieceSize) {
            const qint64 size =
                std::min(response_.trickleBytes > 0 ? response_.trickleBytes : pieceSize, total_ - sent_);
            if (file_) {
                const QByteArray piece = file_->read(size);
                if (piece.isEmpty()) break;
                socket_->write(piece);
                sent_ += piece.size();
            } else {
                socket_->write(response_.body.data() + sent_, size);
                sent_ += size;
            }
            if (response_.trickleBytes > 0) {
                // Without this flag, bytesWritten for the piece just sent would call pump() again
                // at once and the pause would be skipped.
                pausing_ = true;
                QTimer::singleShot(response_.trickleMilliseconds, this, [this] {
                    pausing_ = false;
                    pump();
                });
                return;
            }
        }
        // Closing waits until the socket's buffer is empty; the next bytesWritten leads back here.
        if (sent_ < total_ || socket_->bytesToWrite() > 0) return;
        if (response_.stallAfter) return;  // silent from here on
        // Set before closing, so that a late signal does not start the ending again.
        finished_ = true;
        socket_->disconnectFromHost();
    }

    QTcpSocket* socket_;
    std::shared_ptr<LoopbackHttpServer::Shared> shared_;
    std::string head_;
    bool answered_ = false;
    bool finished_ = false;
    bool pausing_ = false;  // between the pieces of a trickle
    LoopbackHttpServer::Response response_;
    std::unique_ptr<QFile> file_;
    qint64 total_ = 0;
    qint64 sent_ = 0;
};

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() : shared_(std::make_shared<Shared>()), thread_(std::make_unique<QThread>()) {
    thread_->start();
    std::promise<std::uint16_t> listening;
    auto* server = new QTcpServer;
    // Moved before the call below, which therefore runs on the server's thread; the listening
    // socket and its connections are created there, as Qt requires of objects that use that
    // thread's event loop.
    server->moveToThread(thread_.get());
    QMetaObject::invokeMethod(server, [server, &listening, shared = shared_] {
        QObject::connect(server, &QTcpServer::newConnection, server, [server, shared] {
            while (QTcpSocket* socket = server->nextPendingConnection()) new Exchange(socket, shared);
        });
        // Port 0 lets the system pick a free one, so test runs side by side do not collide.
        server->listen(QHostAddress::LocalHost, 0);
        listening.set_value(server->serverPort());
    });
    // Waits until the server has its port, so url() is usable as soon as the constructor returns.
    // The wait also keeps `listening` alive while the other thread refers to it.
    port_ = listening.get_future().get();
    QObject::connect(thread_.get(), &QThread::finished, server, &QObject::deleteLater);
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // The thread has to end before its QThread is destroyed, as Qt aborts when a running one is
    // deleted.
    thread_->quit();
    thread_->wait();
}

std::string LoopbackHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// Replaces an earlier answer for the same path and counts for requests read from then on.
void LoopbackHttpServer::set(const std::string& path, Response response) {
    std::lock_guard lock(shared_->mutex);
    shared_->routes[path] = std::move(response);
}

// Returns a copy made under the lock, so the caller can go through it while further requests come
// in.
std::vector<LoopbackHttpServer::Received> LoopbackHttpServer::received() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->received;
}

}  // namespace UpdateTest
