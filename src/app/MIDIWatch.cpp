/*
 * Turns the system's MIDI endpoints into a sorted list of sources and finds the plugged-in iPads
 * that have no source in it. start() opens the connection, and its announcements lead to
 * refresh(), which rebuilds the list and reports it if it differs from the stored one. The USB
 * questions read the devices at each call but compare them with the list of the last refresh(), so
 * that list must be fresh for a true answer.
 */
#include "app/MIDIWatch.h"

#include "platform/Text.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int appleVendorId = 0x05AC;

// Normalises before comparing, so an accented name spelled with composed or with separate
// characters counts once. Order is kept, which leaves the display name in front when there is one.
void appendOnce(std::vector<std::string>& names, const std::optional<std::string>& name) {
    if (!name) return;
    std::string normalised = Platform::Text::nfc(*name);
    if (std::find(names.begin(), names.end(), normalised) == names.end()) names.push_back(std::move(normalised));
}

// The pointer leads into the object passed in, so it is valid only while that object lives
// unchanged.
const nlohmann::ordered_json* member(const nlohmann::ordered_json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

// A session's "peers" count only as a list of objects; anything else reads as no peers.
std::vector<std::string> runningPeers(const nlohmann::ordered_json& session) {
    std::vector<std::string> names;
    const auto* peers = member(session, "peers");
    if (peers == nullptr || !peers->is_array()) return names;
    // One entry that isn't an object discards the whole list: a running peer followed by the
    // number 3 gives no names.
    if (!std::all_of(peers->begin(), peers->end(), [](const auto& peer) { return peer.is_object(); })) return names;
    for (const auto& peer : *peers) {
        const auto* state = member(peer, "state");
        if (state == nullptr || !state->is_string() || state->get_ref<const std::string&>() != "running") continue;
        const auto* name = member(peer, "name");
        if (name != nullptr && name->is_string())
            names.push_back(Platform::Text::nfc(name->get_ref<const std::string&>()));
    }
    return names;
}

std::optional<std::int64_t> joinPolicy(const nlohmann::ordered_json& session) {
    const auto* policy = member(session, "join-policy");
    if (policy == nullptr || !policy->is_number_integer()) return std::nullopt;
    // The library counts unsigned values as integers too, and one above the signed maximum, such
    // as 9223372036854775808, would change its value when read as signed.
    if (policy->is_number_unsigned() &&
        policy->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }
    return policy->get<std::int64_t>();
}

// The empty string is static because a reference to it is returned; sources without names sort
// first.
const std::string& firstName(const MIDIWatch::Source& source) {
    static const std::string none;
    return source.names.empty() ? none : source.names.front();
}

}  // namespace

bool MIDIWatch::Source::matches(std::string_view name) const {
    return std::any_of(names.begin(), names.end(),
                       [name](const std::string& own) { return Platform::Text::equalIgnoringCase(own, name); });
}

MIDIWatch::Services MIDIWatch::Services::live() {
    return {std::make_unique<Platform::AlsaMIDISources>(), std::make_unique<Platform::NoMIDINetworkSessions>(),
            &Platform::USBDevices::list};
}

MIDIWatch::MIDIWatch(Services services, QObject* parent) : QObject(parent), services_(std::move(services)) {}

// Destroying the watcher disposes of its connection with it.
MIDIWatch::~MIDIWatch() = default;

std::uint32_t MIDIWatch::client() const { return services_.midi->client(); }

void MIDIWatch::start() {
    if (client() != 0) return;
    // The announcement callback belongs to the connection, which this object
    // owns, so it never outlives the watcher.
    if (auto failure = services_.midi->open([this] { refresh(); })) error_ = "CoreMIDI unavailable (" + *failure + ")";
    refresh();
}

void MIDIWatch::stop() { services_.midi->close(); }

void MIDIWatch::refresh() {
    std::vector<Source> listed;
    for (const Platform::MIDIEndpoint& endpoint : services_.midi->sources()) {
        if (endpoint.offline) continue;
        Source source;
        appendOnce(source.names, endpoint.displayName);
        appendOnce(source.names, endpoint.name);
        // Without a session object connectedPeers stays unset, which marks a plain source. A
        // session with nobody connected gets an empty list instead, and the two must not be mixed
        // up.
        if (const auto session = services_.sessions->session(endpoint); session && session->is_object()) {
            source.connectedPeers = runningPeers(*session);
            source.joinPolicy = joinPolicy(*session);
        }
        listed.push_back(std::move(source));
    }
    // Sorting keeps a mere change in listing order from counting as a change, except among sources
    // with the same first name, which keep the system's order.
    std::stable_sort(listed.begin(), listed.end(),
                     [](const Source& a, const Source& b) { return firstName(a) < firstName(b); });
    if (listed == sources_) return;
    // Stored before the call, so a handler that reads sources() sees the new list.
    sources_ = std::move(listed);
    if (onChange) onChange(sources_);
}

std::vector<std::string> MIDIWatch::usbIPads() const {
    std::vector<std::string> names;
    for (const Platform::USBDevice& device : services_.usbDevices()) {
        if (device.vendorId != appleVendorId || !device.productName) continue;
        std::string product = Platform::Text::nfc(*device.productName);
        // The prefix is case-sensitive and must come first: "iPad Pro" counts, "My iPad" doesn't.
        if (product.starts_with("iPad")) names.push_back(std::move(product));
    }
    return names;
}

std::vector<std::string> MIDIWatch::usbIPadsWithoutMIDI() const { return usbIPadsWithoutMIDI(usbIPads()); }

std::vector<std::string> MIDIWatch::usbIPadsWithoutMIDI(std::vector<std::string> iPads) const {
    std::vector<std::string> waiting;
    for (std::string& iPad : iPads) {
        const bool hasSource = std::any_of(sources_.begin(), sources_.end(), [&iPad](const Source& source) {
            // A network session can bear the iPad's name without the cable being enabled, so it
            // doesn't count as a source here.
            return !source.connectedPeers && source.matches(iPad);
        });
        if (!hasSource) waiting.push_back(std::move(iPad));
    }
    return waiting;
}
