#pragma once

// Stand-ins for the server's advertisement and idle lock in benchmarks, which
// measure the server and must not wait for avahi or logind.

#include "platform/IdleInhibitor.h"
#include "platform/ServicePublisher.h"

#include <QObject>

// Listening at once, advertised nowhere.
struct QuietPublisher : Platform::ServicePublisher {
    void start(const std::string&, const std::string&, std::uint16_t, Handlers handlers) override {
        QMetaObject::invokeMethod(
            &context, [handlers] { handlers.state(State::ready, {}); }, Qt::QueuedConnection);
    }
    QObject context;
};

struct AlwaysAwake : Platform::IdleInhibitor {
    bool take(const std::string&) override { return true; }
    void release() override {}
};
