#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Platform {

// Advertises one service on the local network (DNS-SD). The publisher reports
// on the event loop of the thread that created it, never from inside start();
// destroying it withdraws the service and silences every handler.
class ServicePublisher {
public:
    enum class State {
        waiting,  // the mDNS responder is not there yet; the publisher waits for it
        ready,    // the responder is there and takes the service
        failed,   // publication is over; make a new publisher to try again
    };

    struct Error {
        std::string description;
        bool denied = false;  // the system refused this program the local network
    };

    struct Handlers {
        std::function<void(State, const Error&)> state;  // the error is empty for ready
        std::function<void(bool added)> registration;    // the service was registered or withdrawn
    };

    virtual ~ServicePublisher() = default;

    virtual void start(const std::string& name, const std::string& type, std::uint16_t port, Handlers handlers) = 0;
};

using ServicePublisherFactory = std::function<std::unique_ptr<ServicePublisher>()>;

// The system's publisher: avahi-client on the calling thread's event loop.
std::unique_ptr<ServicePublisher> makeAvahiPublisher();

}  // namespace Platform
