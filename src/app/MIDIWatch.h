#pragma once

#include "platform/MIDISources.h"
#include "platform/USBDevices.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Watches the MIDI sources this computer has and the iPads plugged in by USB.
// Lives on the main thread: the owner calls start() once and refresh()
// whenever it wants a fresh list; announcements of the MIDI system refresh it
// too. onChange is called, inside refresh(), only when the list changed.
class MIDIWatch : public QObject {
    Q_OBJECT

public:
    // One online MIDI source.
    struct Source {
        std::vector<std::string> names;                          // display name, then name, each once; NFC
        std::optional<std::vector<std::string>> connectedPeers;  // present only for a network session
        std::optional<std::int64_t> joinPolicy;                  // the session's join policy, passed on as given

        // Whether one of the names equals `name`, ignoring case.
        bool matches(std::string_view name) const;
        bool operator==(const Source&) const = default;
    };

    // What the watcher asks of the system; tests hand in fakes.
    struct Services {
        std::unique_ptr<Platform::MIDISourceLister> midi;
        std::unique_ptr<Platform::MIDINetworkSessions> sessions;
        std::function<std::vector<Platform::USBDevice>()> usbDevices;

        // This computer's own MIDI system and USB devices.
        static Services live();
    };

    // Touches no system service until start().
    explicit MIDIWatch(Services services, QObject* parent = nullptr);
    ~MIDIWatch() override;

    std::function<void(const std::vector<Source>&)> onChange;

    const std::vector<Source>& sources() const { return sources_; }
    // Set when the MIDI system refused a connection.
    const std::optional<std::string>& error() const { return error_; }
    // Our connection's number with the MIDI system; 0 while there is none.
    std::uint32_t client() const;

    // Connects to the MIDI system and lists the sources once. Does nothing
    // while connected; after a failure it tries again.
    void start();
    // Re-lists the sources; calls onChange when the sorted list differs.
    void refresh();
    // Drops the connection to the MIDI system.
    void stop();

    // Product names of the iPads on USB, in the system's order, duplicates kept.
    std::vector<std::string> usbIPads() const;
    // Those of usbIPads() that no current plain (non-session) source matches.
    std::vector<std::string> usbIPadsWithoutMIDI() const;
    // The same of a list usbIPads() gave, so that one look at USB serves both.
    std::vector<std::string> usbIPadsWithoutMIDI(std::vector<std::string> iPads) const;

private:
    Services services_;
    std::vector<Source> sources_;
    std::optional<std::string> error_;
};
