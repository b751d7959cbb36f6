#pragma once

#include <avahi-common/watch.h>

#include <QObject>

namespace Platform {

// Runs avahi-client on a Qt event loop: descriptors are watched with
// QSocketNotifier and timeouts with QTimer, all on the thread that creates
// the poll. Every avahi object made with api() must be freed before the poll.
class AvahiQtPoll : public QObject {
    Q_OBJECT
public:
    explicit AvahiQtPoll(QObject* parent = nullptr);
    ~AvahiQtPoll() override;

    const AvahiPoll* api() const { return &api_; }

private:
    AvahiPoll api_{};
};

}  // namespace Platform
