#pragma once

// moc can't parse the standard library's <compare>, which the core needs (see UpdaterInterface.h).
#ifndef Q_MOC_RUN
#include "system/WaitingFlows.h"
#include "update/Feed.h"
#endif

#include <qcoro/qcorotask.h>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <chrono>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

// The network half of the updater: one GET of the release feed or of a disk
// image, confined to the feed's origin, never cached, without cookies, with
// its own limits. Everything runs on the main thread; the calls suspend while
// the network works.
namespace UpdaterTransfer {

// Raised when the waiting run was cancelled, so that a cancellation is never
// mistaken for a failure.
struct Cancelled : std::exception {
    const char* what() const noexcept override { return "cancelled"; }
};

// A network failure that isn't one of the update's own sentences; what() is
// the description shown after "The update failed: ".
struct NetworkError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Marks a run as cancelled and wakes whatever it waits for. Shared between the
// run and the transfers and waits it starts.
class Cancellation : public QObject {
    Q_OBJECT

public:
    // Read on worker threads too (a wait that stops pausing once cancelled).
    bool requested() const { return requested_; }
    void request() {
        if (requested_) return;
        requested_ = true;
        emit cancelled();
    }

signals:
    void cancelled();

private:
    std::atomic<bool> requested_ = false;
};

struct Limits {
    std::chrono::milliseconds stall{60'000};   // the request's time-out: without any progress
    std::chrono::milliseconds whole{900'000};  // for the whole transfer
};

struct Request {
    std::string url;
    Origin origin;  // where redirects may lead
    std::string userAgent;
    Limits limits;
};

// The flows of one object that wait here: for the network, the thread pool or
// a pause. A wait is resumed only while this exists; the object calls end() as
// it goes, which ends the flows still waiting (see System::WaitingFlows).
class Waits : public QObject, public System::WaitingFlows {};

// The body of a 200 answer, at most `maximum` bytes ("The update server sent
// too much." as soon as it holds one more).
QCoro::Task<std::string> fetch(QNetworkAccessManager& network, Waits& waits, Request request, std::int64_t maximum,
                               std::shared_ptr<Cancellation> cancellation);

// Streams a 200 answer into `file` (created). Stopped with "The download is
// larger than the update should be." as soon as the bytes written or announced
// pass `limit`; a file that can't be created, written or closed raises
// std::system_error in the system's words ("No space left on device").
// progress(written, expected) follows every write; expected < 1 when the size
// is unknown.
using Progress = std::function<void(std::int64_t written, std::int64_t expected)>;
QCoro::Task<> download(QNetworkAccessManager& network, Waits& waits, Request request, std::filesystem::path file,
                       std::int64_t limit, Progress progress, std::shared_ptr<Cancellation> cancellation);

// Resumes after `interval`, or at once when the cancellation is requested
// (which then raises Cancelled).
QCoro::Task<> sleep(Waits& waits, std::chrono::milliseconds interval, std::shared_ptr<Cancellation> cancellation);

// One suspended flow and the event that resumes it. The flow is resumed from a
// fresh main-thread task, never from inside the signal that opened the gate
// (the flow may then delete the sender), and never once `waits` is gone.
struct Gate {
    std::coroutine_handle<> waiter;
    bool open = false;
    QPointer<Waits> waits;

    void release() {
        if (open) return;
        open = true;
        if (!waiter || !waits) return;
        const std::coroutine_handle<> flow = std::exchange(waiter, {});
        QTimer::singleShot(0, waits.data(), [waits = waits.data(), flow] { waits->resume(flow); });
    }
};

// Kept trivial: g++ 12 mishandles temporaries with destructors in a co_await expression.
struct GateAwait {
    Gate* gate;
    bool await_ready() const noexcept { return gate->open; }
    void await_suspend(std::coroutine_handle<> flow) const {
        gate->waiter = flow;
        gate->waits->add(flow);
    }
    void await_resume() const { gate->waits->resumed(); }
};

// Called on a pool thread when its work is done: lets go of what OpenSSL keeps
// for that thread (UpdaterTransfer.cpp).
void poolWorkDone();

// Runs `work` on the thread pool and resumes on the main thread with its
// result or its exception. The work is not stopped by a cancellation: its
// outcome is awaited and the caller notices the cancellation afterwards.
template <typename T>
QCoro::Task<T> background(Waits& waits, std::function<T()> work) {
    struct State {
        Gate gate;
        std::optional<T> value;
        std::exception_ptr error;
    };
    const auto state = std::make_shared<State>();
    state->gate.waits = &waits;
    // The application object outlives every worker; the gate itself checks
    // that its waits still exist before it resumes anybody.
    QObject* const application = QCoreApplication::instance();
    [[maybe_unused]] const auto future = QtConcurrent::run([state, work = std::move(work), application] {
        try {
            state->value.emplace(work());
        } catch (...) {
            state->error = std::current_exception();
        }
        poolWorkDone();
        QMetaObject::invokeMethod(
            application, [state] { state->gate.release(); }, Qt::QueuedConnection);
    });
    co_await GateAwait{&state->gate};
    if (state->error) std::rethrow_exception(state->error);
    co_return std::move(*state->value);
}

}  // namespace UpdaterTransfer
