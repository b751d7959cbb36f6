/*
 * Publishes one network service through avahi on the Qt event loop. start() stores the request and
 * creates a client, and avahi's callbacks drive the rest: a running client adds the service to an
 * entry group, whose state then tells whether it is registered. A name collision moves on to an
 * alternative name, and a lost daemon leads to a fresh client. Handlers hear of state and
 * registration through queued calls, and only when the value differs from the last one reported.
 */
#include "platform/AvahiQtPoll.h"
#include "platform/PlatformLog.h"
#include "platform/ServicePublisher.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>

#include <optional>

namespace Platform {

namespace {

// The second field marks the codes that mean a lack of permission.
ServicePublisher::Error errorFor(int code) {
    return {avahi_strerror(code), code == AVAHI_ERR_ACCESS_DENIED || code == AVAHI_ERR_NOT_PERMITTED};
}

class AvahiServicePublisher final : public ServicePublisher {
public:
    // The client uses poll_'s function table, so it has to be freed here, before the members are
    // destroyed.
    ~AvahiServicePublisher() override { freeClient(); }

    void start(const std::string& name, const std::string& type, std::uint16_t port, Handlers handlers) override {
        requestedName_ = name;
        type_ = type;
        port_ = port;
        handlers_ = std::move(handlers);
        connect();
    }

private:
    // Every report leaves avahi's call stack first, so a handler may destroy
    // the publisher; reports still queued then die with the poll.
    void post(std::function<void()> report) {
        QMetaObject::invokeMethod(&poll_, std::move(report), Qt::QueuedConnection);
    }

    void report(State state, const Error& error = {}) {
        // Failure is final: no later state is reported after it. A repeated state is dropped too.
        if (reported_ == State::failed || reported_ == state) return;
        reported_ = state;
        post([this, state, error] {
            if (handlers_.state) handlers_.state(state, error);
        });
    }

    void setRegistered(bool registered) {
        // registered_ starts false, so a withdrawal before the first success reports nothing.
        if (registered == registered_) return;
        registered_ = registered;
        post([this, registered] {
            if (handlers_.registration) handlers_.registration(registered);
        });
    }

    void fail(int code) {
        setRegistered(false);
        report(State::failed, errorFor(code));
    }

    void connect() {
        // Each new client begins with the requested name again, not with an alternative taken
        // earlier.
        name_ = requestedName_;
        int error = 0;
        // NO_FAIL: while avahi-daemon is absent the client waits for it.
        client_ =
            avahi_client_new(poll_.api(), AVAHI_CLIENT_NO_FAIL, &AvahiServicePublisher::clientChanged, this, &error);
        if (client_ == nullptr) fail(error);
    }

    void freeClient() {
        if (client_ != nullptr) avahi_client_free(client_);  // frees the entry group too
        client_ = nullptr;
        // The group went with its client; a pointer left behind would make addService() use it
        // instead of creating a new one.
        group_ = nullptr;
    }

    static void clientChanged(AvahiClient* client, AvahiClientState state, void* self) {
        static_cast<AvahiServicePublisher*>(self)->onClient(client, state);
    }

    void onClient(AvahiClient* client, AvahiClientState state) {
        client_ = client;  // the first call comes before avahi_client_new returns
        qCDebug(platformLog) << "avahi client state" << int(state) << "for" << name_.c_str();
        switch (state) {
        case AVAHI_CLIENT_S_RUNNING:
            report(State::ready);
            // Also reached after a host name change: the group was reset then, so it is empty and
            // the service is added again.
            addService();
            break;
        case AVAHI_CLIENT_S_COLLISION:
        case AVAHI_CLIENT_S_REGISTERING:
            // The host name is being (re)announced; the service follows once running.
            if (group_ != nullptr) avahi_entry_group_reset(group_);
            setRegistered(false);
            break;
        case AVAHI_CLIENT_CONNECTING:
            setRegistered(false);
            report(State::waiting, errorFor(AVAHI_ERR_NO_DAEMON));
            break;
        case AVAHI_CLIENT_FAILURE: {
            const int code = avahi_client_errno(client);
            if (code != AVAHI_ERR_DISCONNECTED) {
                fail(code);
                break;
            }
            // The daemon went away: wait for it with a new client, made
            // outside this callback.
            setRegistered(false);
            post([this] {
                freeClient();
                connect();
            });
            break;
        }
        }
    }

    static void groupChanged(AvahiEntryGroup* group, AvahiEntryGroupState state, void* self) {
        static_cast<AvahiServicePublisher*>(self)->onGroup(group, state);
    }

    void onGroup(AvahiEntryGroup* group, AvahiEntryGroupState state) {
        qCDebug(platformLog) << "avahi entry group state" << int(state) << "for" << name_.c_str();
        switch (state) {
        case AVAHI_ENTRY_GROUP_ESTABLISHED: setRegistered(true); break;
        case AVAHI_ENTRY_GROUP_COLLISION:
            setRegistered(false);
            rename();
            // addService() returns at once for a group that still has entries, so the reset has to
            // come first.
            avahi_entry_group_reset(group);
            addService();
            break;
        case AVAHI_ENTRY_GROUP_FAILURE: fail(avahi_client_errno(avahi_entry_group_get_client(group))); break;
        case AVAHI_ENTRY_GROUP_UNCOMMITED:
        case AVAHI_ENTRY_GROUP_REGISTERING: break;
        }
    }

    void rename() {
        // The text is allocated by avahi and goes back through avahi_free() once copied.
        char* alternative = avahi_alternative_service_name(name_.c_str());
        name_ = alternative;
        avahi_free(alternative);
    }

    void addService() {
        if (group_ == nullptr) {
            group_ = avahi_entry_group_new(client_, &AvahiServicePublisher::groupChanged, this);
            if (group_ == nullptr) return fail(avahi_client_errno(client_));
        }
        // A group with entries already holds the service, so a repeated running state adds
        // nothing.
        if (!avahi_entry_group_is_empty(group_)) return;
        int result = AVAHI_ERR_COLLISION;
        // A clash with a local service comes back as a result code here, while one on the network
        // arrives later in onGroup(). Each retry takes the next alternative, such as "Pad" and
        // then "Pad #2". If the hundredth try still collides, the negative result ends in fail().
        for (int attempt = 0; attempt < 100 && result == AVAHI_ERR_COLLISION; ++attempt) {
            result = avahi_entry_group_add_service(group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
                                                   name_.c_str(), type_.c_str(), nullptr, nullptr, port_, nullptr);
            if (result == AVAHI_ERR_COLLISION) rename();
        }
        // Adding only fills the group; the commit starts the announcement, and success is reported
        // once the group is established.
        if (result >= 0) result = avahi_entry_group_commit(group_);
        if (result < 0) fail(result);
    }

    AvahiQtPoll poll_;
    AvahiClient* client_ = nullptr;
    AvahiEntryGroup* group_ = nullptr;
    // Kept apart from name_, which collisions change.
    std::string requestedName_;
    std::string name_;
    std::string type_;
    std::uint16_t port_ = 0;
    Handlers handlers_;
    // Empty until the first report, so whichever state comes first gets through.
    std::optional<State> reported_;
    bool registered_ = false;
};

}  // namespace

std::unique_ptr<ServicePublisher> makeAvahiPublisher() { return std::make_unique<AvahiServicePublisher>(); }

}  // namespace Platform
