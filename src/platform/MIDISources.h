#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Platform {

// One MIDI source as the system reports it. Texts are as the system gives them
// (not yet normalised); an absent name is one the system does not give.
struct MIDIEndpoint {
    std::string id;  // identifies the source within this run ("client:port" for ALSA)
    bool offline = false;
    std::optional<std::string> displayName;
    std::optional<std::string> name;
};

// The system's list of MIDI sources and its change announcements.
class MIDISourceLister {
public:
    virtual ~MIDISourceLister() = default;

    // Connects to the MIDI system. From then on `changed` is called on the
    // calling thread's event loop whenever the system announces a change.
    // Returns the system's error text when no connection can be made.
    virtual std::optional<std::string> open(std::function<void()> changed) = 0;
    virtual void close() = 0;

    // Our connection's number with the system; 0 while there is none.
    virtual std::uint32_t client() const = 0;

    // The sources another program can read from, in the system's order;
    // empty without a connection.
    virtual std::vector<MIDIEndpoint> sources() const = 0;
};

// The ALSA sequencer: every readable, subscribable port of another client
// (the system client and our own left out), as [client name, port name].
// Announcements arrive on the main thread through a socket notifier.
class AlsaMIDISources final : public MIDISourceLister {
public:
    AlsaMIDISources();
    ~AlsaMIDISources() override;
    AlsaMIDISources(const AlsaMIDISources&) = delete;
    AlsaMIDISources& operator=(const AlsaMIDISources&) = delete;

    std::optional<std::string> open(std::function<void()> changed) override;
    void close() override;
    std::uint32_t client() const override;
    std::vector<MIDIEndpoint> sources() const override;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Network MIDI sessions: which sources are sessions, with their description
// (an object holding "peers", each with "name" and "state", and
// "join-policy"). Linux has no network session service of its own.
class MIDINetworkSessions {
public:
    virtual ~MIDINetworkSessions() = default;

    // The session description behind a source; nullopt for a source that is
    // not a network session or whose description cannot be read.
    virtual std::optional<nlohmann::ordered_json> session(const MIDIEndpoint& source) const = 0;
};

class NoMIDINetworkSessions final : public MIDINetworkSessions {
public:
    std::optional<nlohmann::ordered_json> session(const MIDIEndpoint&) const override { return std::nullopt; }
};

}  // namespace Platform
