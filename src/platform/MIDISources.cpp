/*
 * Lists the ALSA sequencer ports that other programs can read from and reports when that list may
 * have changed. open() makes one connection that serves both: a hidden port of it receives the
 * system's announcements, which wake socket notifiers on the event loop, and sources() queries
 * clients and ports through it. The callback gets no details, so learning what changed takes a new
 * call of sources().
 */
#include "platform/MIDISources.h"

#include <QSocketNotifier>

#include <alsa/asoundlib.h>

#include <poll.h>
#include <cerrno>

namespace Platform {

// The notifiers' handlers hold this object's address, so it must stay where it is while they
// exist; living behind a unique_ptr gives that.
struct AlsaMIDISources::State {
    snd_seq_t* seq = nullptr;
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
    std::function<void()> changed;

    // Reads every pending announcement, then reports one change for the lot.
    void drain() {
        // The loop relies on the non-blocking mode set in open(): a blocking connection would wait
        // here for the next event and stall the event loop.
        for (;;) {
            snd_seq_event_t* event = nullptr;
            const int result = snd_seq_event_input(seq, &event);
            if (result == -ENOSPC) continue;  // input overrun: events were lost, the re-listing covers them
            if (result < 0) break;            // -EAGAIN: nothing left
        }
        if (changed) changed();
    }

    // Announcements (clients and ports appearing, going, changing) come from
    // the system client's announce port to a hidden port of our own.
    void listenForAnnouncements() {
        const int port = snd_seq_create_simple_port(
            seq, "Announcements", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT, SND_SEQ_PORT_TYPE_APPLICATION);
        if (port < 0) return;
        if (snd_seq_connect_from(seq, port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0) return;

        const int count = snd_seq_poll_descriptors_count(seq, POLLIN);
        if (count <= 0) return;
        std::vector<pollfd> fds(static_cast<size_t>(count));
        const int filled = snd_seq_poll_descriptors(seq, fds.data(), static_cast<unsigned>(count), POLLIN);
        for (int i = 0; i < filled; ++i) {
            auto notifier = std::make_unique<QSocketNotifier>(fds[static_cast<size_t>(i)].fd, QSocketNotifier::Read);
            QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), [this] { drain(); });
            notifiers.push_back(std::move(notifier));
        }
    }
};

namespace {

std::optional<std::string> nameOrNone(const char* name) {
    if (name == nullptr || *name == '\0') return std::nullopt;
    return std::string(name);
}

}  // namespace

AlsaMIDISources::AlsaMIDISources() : state_(std::make_unique<State>()) {}

AlsaMIDISources::~AlsaMIDISources() { close(); }

std::optional<std::string> AlsaMIDISources::open(std::function<void()> changed) {
    // A repeated call drops the earlier connection first, along with its callback.
    close();
    const int result = snd_seq_open(&state_->seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK);
    if (result < 0) {
        state_->seq = nullptr;
        return std::string(snd_strerror(result));
    }
    snd_seq_set_client_name(state_->seq, "Ostrel Bridge");
    state_->changed = std::move(changed);
    // Without announcements the list is still read whenever the owner asks.
    state_->listenForAnnouncements();
    return std::nullopt;
}

void AlsaMIDISources::close() {
    // The notifiers watch descriptors that belong to the connection, so they go before it is
    // closed.
    state_->notifiers.clear();
    state_->changed = nullptr;
    if (state_->seq != nullptr) {
        snd_seq_close(state_->seq);
        state_->seq = nullptr;
    }
}

std::uint32_t AlsaMIDISources::client() const {
    // 0 is the system client's own number, so it can stand for having no connection.
    if (state_->seq == nullptr) return 0;
    const int id = snd_seq_client_id(state_->seq);
    return id > 0 ? static_cast<std::uint32_t>(id) : 0;
}

std::vector<MIDIEndpoint> AlsaMIDISources::sources() const {
    std::vector<MIDIEndpoint> found;
    snd_seq_t* seq = state_->seq;
    if (seq == nullptr) return found;
    const int own = snd_seq_client_id(seq);

    snd_seq_client_info_t* clientInfo = nullptr;
    snd_seq_port_info_t* portInfo = nullptr;
    // Both records live on this function's stack and are refilled by the queries, so names must be
    // copied out before the next one, as nameOrNone() does.
    snd_seq_client_info_alloca(&clientInfo);
    snd_seq_port_info_alloca(&portInfo);

    // The queries look for the next number above the given one, so -1 starts before client 0;
    // ports start over in the same way for each client.
    snd_seq_client_info_set_client(clientInfo, -1);
    while (snd_seq_query_next_client(seq, clientInfo) >= 0) {
        const int client = snd_seq_client_info_get_client(clientInfo);
        if (client == SND_SEQ_CLIENT_SYSTEM || client == own) continue;
        snd_seq_port_info_set_client(portInfo, client);
        snd_seq_port_info_set_port(portInfo, -1);
        while (snd_seq_query_next_port(seq, portInfo) >= 0) {
            const unsigned caps = snd_seq_port_info_get_capability(portInfo);
            constexpr unsigned readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
            // Both bits are needed: a port with READ alone cannot be subscribed to and is skipped.
            if ((caps & readable) != readable || (caps & SND_SEQ_PORT_CAP_NO_EXPORT) != 0) continue;
            MIDIEndpoint endpoint;
            // Port 0 of client 20 gives 20:0.
            endpoint.id = std::to_string(client) + ":" + std::to_string(snd_seq_port_info_get_port(portInfo));
            endpoint.displayName = nameOrNone(snd_seq_client_info_get_name(clientInfo));
            endpoint.name = nameOrNone(snd_seq_port_info_get_name(portInfo));
            found.push_back(std::move(endpoint));
        }
    }
    return found;
}

}  // namespace Platform
