/*
 * Implements avahi's poll function table with Qt objects. avahi calls the free functions here
 * through the table that the constructor fills; a watch owns two socket notifiers and a timeout
 * one single-shot timer, and their signals lead back to the avahi callback stored beside them. The
 * poll object, found again through the table's userdata, is the parent of those notifiers and
 * timers. Freeing silences them at once but deletes them later, since avahi may free them from
 * inside their own callback.
 */
#include "platform/AvahiQtPoll.h"

#include <QSocketNotifier>
#include <QTimer>

#include <sys/time.h>

#include <chrono>
#include <memory>

struct AvahiWatch {
    int fd = -1;
    AvahiWatchCallback callback = nullptr;
    void* userdata = nullptr;
    // What the last dispatch saw; avahi asks for it from inside the callback.
    AvahiWatchEvent happened = static_cast<AvahiWatchEvent>(0);
    std::unique_ptr<QSocketNotifier> read;
    std::unique_ptr<QSocketNotifier> write;
};

struct AvahiTimeout {
    AvahiTimeoutCallback callback = nullptr;
    void* userdata = nullptr;
    std::unique_ptr<QTimer> timer;
};

namespace Platform {

namespace {

// Holds only for a table whose userdata is the poll object, as the constructor sets it.
QObject* owner(const AvahiPoll* api) { return static_cast<QObject*>(api->userdata); }

// Notifiers may be freed from inside their own activation, so they are
// silenced at once and deleted by the event loop. They are the poll's
// children too: one retired as the thread ends, whose deferred deletion never
// runs, goes with the poll.
void retire(std::unique_ptr<QSocketNotifier>& notifier) {
    if (!notifier) return;
    notifier->setEnabled(false);
    QObject::disconnect(notifier.get(), nullptr, nullptr, nullptr);
    notifier.release()->deleteLater();
}

void dispatch(AvahiWatch* w, AvahiWatchEvent event) {
    w->happened = event;
    // The callback may free the watch; nothing touches it afterwards.
    w->callback(w, w->fd, event, w->userdata);
}

// Each notifier reports one direction, so a descriptor ready for both leads to two dispatches with
// one event bit each. The lambda keeps the bare watch pointer, which is why retire() disconnects
// before watchFree() deletes the watch.
std::unique_ptr<QSocketNotifier> makeNotifier(AvahiWatch* w, QSocketNotifier::Type type, QObject* parent) {
    auto notifier = std::make_unique<QSocketNotifier>(w->fd, type, parent);
    const auto event = type == QSocketNotifier::Read ? AVAHI_WATCH_IN : AVAHI_WATCH_OUT;
    QObject::connect(notifier.get(), &QSocketNotifier::activated, parent, [w, event] { dispatch(w, event); });
    return notifier;
}

// Replaces the wanted events as a whole: AVAHI_WATCH_IN alone enables reading and disables
// writing.
void watchUpdate(AvahiWatch* w, AvahiWatchEvent events) {
    const bool wantRead = (events & AVAHI_WATCH_IN) != 0;
    const bool wantWrite = (events & AVAHI_WATCH_OUT) != 0;
    if (w->read) w->read->setEnabled(wantRead);
    if (w->write) w->write->setEnabled(wantWrite);
}

AvahiWatch* watchNew(const AvahiPoll* api, int fd, AvahiWatchEvent events, AvahiWatchCallback callback,
                     void* userdata) {
    auto* w = new AvahiWatch;
    w->fd = fd;
    w->callback = callback;
    w->userdata = userdata;
    w->read = makeNotifier(w, QSocketNotifier::Read, owner(api));
    w->write = makeNotifier(w, QSocketNotifier::Write, owner(api));
    // Both notifiers start enabled; this switches off the direction that was not asked for.
    watchUpdate(w, events);
    return w;
}

AvahiWatchEvent watchGetEvents(AvahiWatch* w) { return w->happened; }

void watchFree(AvahiWatch* w) {
    retire(w->read);
    retire(w->write);
    delete w;
}

void timeoutUpdate(AvahiTimeout* t, const struct timeval* tv) {
    // No time means disarmed; the timer stays for a later update.
    if (tv == nullptr) {
        t->timer->stop();
        return;
    }
    // avahi gives an absolute wall-clock time, while the timer wants a delay from now.
    struct timeval now {};
    gettimeofday(&now, nullptr);
    const auto due = std::chrono::seconds(tv->tv_sec) + std::chrono::microseconds(tv->tv_usec);
    const auto current = std::chrono::seconds(now.tv_sec) + std::chrono::microseconds(now.tv_usec);
    // Rounded up so that the timer is not set short of the due time: 1.2 ms left becomes 2 ms. A
    // time already past is raised to 0 and fires on the next pass of the event loop.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - current);
    t->timer->start(std::max(wait, std::chrono::milliseconds(0)));
}

AvahiTimeout* timeoutNew(const AvahiPoll* api, const struct timeval* tv, AvahiTimeoutCallback callback,
                         void* userdata) {
    auto* t = new AvahiTimeout;
    t->callback = callback;
    t->userdata = userdata;
    t->timer = std::make_unique<QTimer>(owner(api));  // the poll's child, as the notifiers are
    t->timer->setSingleShot(true);
    t->timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(t->timer.get(), &QTimer::timeout, owner(api), [t] { t->callback(t, t->userdata); });
    timeoutUpdate(t, tv);
    return t;
}

// May run inside the timer's own timeout signal, so the timer has to outlive this call; only the
// small wrapper is deleted here.
void timeoutFree(AvahiTimeout* t) {
    t->timer->stop();
    QObject::disconnect(t->timer.get(), nullptr, nullptr, nullptr);
    t->timer.release()->deleteLater();
    delete t;
}

}  // namespace

AvahiQtPoll::AvahiQtPoll(QObject* parent) : QObject(parent) {
    api_.userdata = this;
    api_.watch_new = watchNew;
    api_.watch_update = watchUpdate;
    api_.watch_get_events = watchGetEvents;
    api_.watch_free = watchFree;
    api_.timeout_new = timeoutNew;
    api_.timeout_update = timeoutUpdate;
    api_.timeout_free = timeoutFree;
}

AvahiQtPoll::~AvahiQtPoll() = default;

}  // namespace Platform
