#include "update/UpdaterTransfer.h"

#include "system/FileDescriptor.h"
#include "system/WriteAll.h"
#include "update/UpdaterTexts.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <openssl/crypto.h>

#include <cerrno>
#include <coroutine>
#include <exception>
#include <span>
#include <system_error>

namespace UpdaterTransfer {

namespace {

// One GET and its guards: the origin rule for redirects, the stall and whole
// time limits, the cancellation. The first failure recorded wins and stops
// the transfer.
class Session {
public:
    using Data = std::function<void(Session&)>;

    Session(QNetworkAccessManager& network, Waits& waits, const Request& request,
            std::shared_ptr<Cancellation> cancellation, Data onData)
        : cancellation_(std::move(cancellation)), onData_(std::move(onData)) {
        gate.waits = &waits;
        const QUrl url(QString::fromStdString(request.url), QUrl::StrictMode);
        QNetworkRequest call(url);
        call.setRawHeader("User-Agent", QByteArray::fromStdString(request.userAgent));
        call.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        call.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
        call.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
        call.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        call.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
        call.setTransferTimeout(0);  // our own stall timer below tells a time-out from a cancellation

        stall_.setSingleShot(true);
        whole_.setSingleShot(true);
        QObject::connect(&stall_, &QTimer::timeout,
                         [this] { fail(NetworkError(std::string(UpdaterTexts::timedOut))); });
        QObject::connect(&whole_, &QTimer::timeout,
                         [this] { fail(NetworkError(std::string(UpdaterTexts::timedOut))); });
        stall_.setInterval(request.limits.stall);
        whole_.setInterval(request.limits.whole);
        if (cancellation_) {
            cancelConnection_ =
                QObject::connect(cancellation_.get(), &Cancellation::cancelled, [this] { fail(Cancelled()); });
        }
        if (!url.isValid()) {
            fail(UpdateError(UpdaterTexts::addressNotAllowed));
            return;
        }
        // A run cancelled before the transfer starts sends nothing at all.
        if (cancellation_ && cancellation_->requested()) {
            fail(Cancelled());
            return;
        }

        reply_ = network.get(call);
        // Back-pressure: Qt holds at most this much that we haven't read.
        reply_->setReadBufferSize(256 * 1024);
        const Origin origin = request.origin;
        QObject::connect(reply_, &QNetworkReply::redirected, [this, origin](const QUrl& target) {
            stall_.start();
            if (origin.allows(target.toString(QUrl::FullyEncoded).toStdString())) {
                emit reply_->redirectAllowed();
            } else {
                fail(UpdateError(UpdaterTexts::serverAnswered(status())));
            }
        });
        QObject::connect(reply_, &QNetworkReply::metaDataChanged, [this] {
            stall_.start();
            if (onData_ && !gate.open && status() == 200) onData_(*this);
        });
        QObject::connect(reply_, &QNetworkReply::readyRead, [this] {
            stall_.start();
            if (gate.open) return;
            const int code = status();
            if (code >= 300 && code < 400 && !reply_->attribute(QNetworkRequest::RedirectionTargetAttribute).isNull())
                return;  // the redirect decision comes through redirected()
            if (code != 200) {
                fail(UpdateError(UpdaterTexts::serverAnswered(code)));
                return;
            }
            if (onData_) onData_(*this);
        });
        QObject::connect(reply_, &QNetworkReply::finished, [this] { finished(); });
        stall_.start();
        whole_.start();
    }

    ~Session() {
        QObject::disconnect(cancelConnection_);
        if (reply_) {
            reply_->disconnect();
            if (reply_->isRunning()) reply_->abort();
            reply_->deleteLater();
        }
    }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    QNetworkReply& reply() { return *reply_; }

    // The HTTP status of the response so far; 0 when there is none.
    int status() const {
        if (!reply_) return 0;
        const QVariant code = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        return code.isValid() ? code.toInt() : 0;
    }

    template <typename Error>
    void fail(const Error& error) {
        if (gate.open) return;
        if (!failure_) failure_ = std::make_exception_ptr(error);
        stall_.stop();
        whole_.stop();
        if (reply_ && reply_->isRunning()) {
            reply_->abort();  // emits finished(), which opens the gate
        } else {
            gate.release();
        }
    }

    // Raises the transfer's failure, if any.
    void check() const {
        if (failure_) std::rethrow_exception(failure_);
    }

    Gate gate;

private:
    void finished() {
        stall_.stop();
        whole_.stop();
        if (!failure_) {
            const int code = status();
            if (reply_->error() != QNetworkReply::NoError && code == 0) {
                failure_ = std::make_exception_ptr(NetworkError(reply_->errorString().toStdString()));
            } else if (code != 200) {
                failure_ = std::make_exception_ptr(UpdateError(UpdaterTexts::serverAnswered(code)));
            } else if (reply_->error() != QNetworkReply::NoError) {
                failure_ = std::make_exception_ptr(NetworkError(reply_->errorString().toStdString()));
            } else if (onData_ && reply_->bytesAvailable() > 0) {
                onData_(*this);  // the last bytes may come with the end
            }
        }
        gate.release();
    }

    std::shared_ptr<Cancellation> cancellation_;
    Data onData_;
    QNetworkReply* reply_ = nullptr;
    QTimer stall_;
    QTimer whole_;
    QMetaObject::Connection cancelConnection_;
    std::exception_ptr failure_;
};

}  // namespace

QCoro::Task<std::string> fetch(QNetworkAccessManager& network, Waits& waits, Request request, std::int64_t maximum,
                               std::shared_ptr<Cancellation> cancellation) {
    std::string body;
    const auto onData = [&body, maximum](Session& session) {
        QNetworkReply& reply = session.reply();
        // Counted as it arrives: a misbehaving server never makes us hold more
        // than the limit plus what one read brings.
        while (reply.bytesAvailable() > 0) {
            const QByteArray chunk = reply.read(64 * 1024);
            if (static_cast<std::int64_t>(body.size() + chunk.size()) > maximum) {
                session.fail(UpdateError(UpdaterTexts::sentTooMuch));
                return;
            }
            body.append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
        }
    };
    const auto session = std::make_unique<Session>(network, waits, request, std::move(cancellation), onData);
    co_await GateAwait{&session->gate};
    session->check();
    co_return body;
}

QCoro::Task<> download(QNetworkAccessManager& network, Waits& waits, Request request, std::filesystem::path file,
                       std::int64_t limit, Progress progress, std::shared_ptr<Cancellation> cancellation) {
    // Written with the system's own calls, whose errors say why: Qt's file
    // device has no reason to give after a partial write, the first sign of a
    // disk that fills up.
    System::FileDescriptor output(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!output) throw std::system_error(errno, std::generic_category());
    std::int64_t written = 0;
    const auto onData = [&](Session& session) {
        QNetworkReply& reply = session.reply();
        const QVariant length = reply.header(QNetworkRequest::ContentLengthHeader);
        const std::int64_t expected = length.isValid() ? length.toLongLong() : -1;
        if (expected > limit) {
            session.fail(UpdateError(UpdaterTexts::downloadTooLarge));
            return;
        }
        while (reply.bytesAvailable() > 0) {
            const QByteArray chunk = reply.read(256 * 1024);
            if (written + chunk.size() > limit) {
                session.fail(UpdateError(UpdaterTexts::downloadTooLarge));
                return;
            }
            const std::span<const char> bytes(chunk.constData(), static_cast<std::size_t>(chunk.size()));
            if (const std::error_code error = System::writeAll(output.get(), bytes)) {
                session.fail(std::system_error(error));
                return;
            }
            written += chunk.size();
            if (progress) progress(written, expected);
        }
    };
    const auto session = std::make_unique<Session>(network, waits, request, std::move(cancellation), onData);
    co_await GateAwait{&session->gate};
    session->check();
    if (!output.close()) throw std::system_error(errno, std::generic_category());
}

void poolWorkDone() {
    // The work verifies and stages with OpenSSL, which keeps state per thread
    // (an error queue at least) and frees it as the thread ends. A pool thread
    // can end as the process exits, after OpenSSL has cleaned up, and then
    // nobody frees it; the thread lets go of it now instead. OpenSSL makes it
    // afresh for the next work.
    OPENSSL_thread_stop();
}

QCoro::Task<> sleep(Waits& waits, std::chrono::milliseconds interval, std::shared_ptr<Cancellation> cancellation) {
    Gate gate;
    gate.waits = &waits;
    if (cancellation->requested()) throw Cancelled();
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&gate] { gate.release(); });
    // Held by the timer, so that it goes with this frame however the wait ends.
    QObject::connect(cancellation.get(), &Cancellation::cancelled, &timer, [&gate] { gate.release(); });
    timer.start(interval);
    co_await GateAwait{&gate};
    if (cancellation->requested()) throw Cancelled();
}

}  // namespace UpdaterTransfer
