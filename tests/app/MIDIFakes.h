#pragma once

#include "app/MIDIWatch.h"

#include <map>

// A MIDI system, network sessions and a USB bus that a test sets up by hand.
// It must outlive the watcher whose services it hands out.
struct FakeMIDISystem {
    std::vector<Platform::MIDIEndpoint> endpoints;
    std::map<std::string, nlohmann::ordered_json> sessions;  // by endpoint id
    std::vector<Platform::USBDevice> usb;
    std::optional<std::string> refusal;  // the system's error text while it refuses connections

    // What the watcher did with it.
    int opens = 0;
    int listings = 0;
    bool connected = false;
    std::function<void()> announce;  // the watcher's announcement callback while connected

    MIDIWatch::Services services() {
        return {std::make_unique<Lister>(*this), std::make_unique<Sessions>(*this), [this] { return usb; }};
    }

    static Platform::MIDIEndpoint endpoint(std::string id, std::optional<std::string> displayName,
                                           std::optional<std::string> name = std::nullopt) {
        return {std::move(id), false, std::move(displayName), std::move(name)};
    }

private:
    struct Lister final : Platform::MIDISourceLister {
        explicit Lister(FakeMIDISystem& system) : system_(system) {}
        std::optional<std::string> open(std::function<void()> changed) override {
            ++system_.opens;
            if (system_.refusal) return system_.refusal;
            system_.connected = true;
            system_.announce = std::move(changed);
            return std::nullopt;
        }
        void close() override {
            system_.connected = false;
            system_.announce = nullptr;
        }
        std::uint32_t client() const override { return system_.connected ? 128 : 0; }
        std::vector<Platform::MIDIEndpoint> sources() const override {
            ++system_.listings;
            return system_.endpoints;
        }
        FakeMIDISystem& system_;
    };

    struct Sessions final : Platform::MIDINetworkSessions {
        explicit Sessions(const FakeMIDISystem& system) : system_(system) {}
        std::optional<nlohmann::ordered_json> session(const Platform::MIDIEndpoint& source) const override {
            const auto found = system_.sessions.find(source.id);
            if (found == system_.sessions.end()) return std::nullopt;
            return found->second;
        }
        const FakeMIDISystem& system_;
    };
};
