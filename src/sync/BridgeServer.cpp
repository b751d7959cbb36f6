/*
 * Runs a ServerWorker on a thread of its own and passes it the calls made on BridgeServer. Each
 * call is queued to the worker's event loop, so callers don't wait and the worker runs them one at
 * a time. The stop source is the exception: it is signalled directly from the calling thread.
 */
#include "sync/BridgeServer.h"

#include "platform/HostName.h"
#include "sync/ProjectFollower.h"
#include "sync/ServerWorker.h"

ServerServices ServerServices::live() {
    ServerServices services;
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

BridgeServer::BridgeServer(std::optional<std::filesystem::path> fixedProject, Services services, Tuning tuning)
    : fixedProject_(std::move(fixedProject)), worker_(new ServerWorker(*this, std::move(services), tuning)) {
    thread_.setObjectName(QStringLiteral("ostrelpad.bridge-server"));
    worker_->moveToThread(&thread_);
    // The worker lives on the other thread, so its deletion is left to Qt, which carries it out
    // there as the thread finishes.
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
}

BridgeServer::~BridgeServer() {
    // The thread ends after the task it runs; a project read ends at its next check.
    stop_.request_stop();
    thread_.quit();
    // The worker was given a reference to this object, so the members must outlive the thread.
    thread_.wait();
}

void BridgeServer::start() {
    // A stop request can't be withdrawn, so a restart needs a new source; otherwise its token
    // would already be stopped.
    if (stop_.stop_requested()) stop_ = std::stop_source();
    QMetaObject::invokeMethod(
        worker_, [worker = worker_, stop = stop_.get_token()] { worker->start(stop); }, Qt::QueuedConnection);
}

void BridgeServer::stop() {
    // Here rather than on the server's thread, where the stop would wait its
    // turn behind a project read in progress.
    stop_.request_stop();
    QMetaObject::invokeMethod(
        worker_, [worker = worker_] { worker->stop(); }, Qt::QueuedConnection);
}

// The lambda holds a copy of the status, because the caller's may be gone when the queued call
// runs.
void BridgeServer::setStatus(const BridgeStatus& status) {
    QMetaObject::invokeMethod(
        worker_, [worker = worker_, status] { worker->setStatus(status); }, Qt::QueuedConnection);
}
