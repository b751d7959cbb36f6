#pragma once

// Small builders for the app layer's input value, and readable printing of
// its results in failure messages.

#include <ostream>
#include <string>
#include <vector>

#include "app/ModelState.h"
#include "app/ModelTypes.h"

namespace Fixtures {

inline MIDIWatch::Source source(std::vector<std::string> names) {
    MIDIWatch::Source s;
    s.names = std::move(names);
    return s;
}

inline MIDIWatch::Source session(std::vector<std::string> names, std::vector<std::string> peers,
                                 std::optional<int64_t> joinPolicy) {
    MIDIWatch::Source s;
    s.names = std::move(names);
    s.connectedPeers = std::move(peers);
    s.joinPolicy = joinPolicy;
    return s;
}

// A route row as the rows rule would give it: not live unless said, unticked,
// not in the project, its install state unknown.
inline App::RouteRow routeRow(App::RouteRow::Kind kind, std::string device,
                              App::RouteRow::Live live = App::RouteRow::Live::offline, bool enabled = false,
                              bool inProject = false, std::optional<App::RouteRow::Install> install = std::nullopt) {
    App::RouteRow r;
    r.kind = kind;
    r.device = std::move(device);
    r.live = live;
    r.enabled = enabled;
    r.inProject = inProject;
    r.install = install;
    return r;
}

// A device entry of a plan: missing (no record), installed (all 311 right),
// outOfDate (some right, some to change).
inline MappingInstaller::DevicePlan missingDevice(std::string name) {
    MappingInstaller::DevicePlan d;
    d.name = std::move(name);
    d.newCount = 311;
    return d;
}
inline MappingInstaller::DevicePlan installedDevice(std::string name) {
    MappingInstaller::DevicePlan d = missingDevice(std::move(name));
    d.exists = true;
    d.currentCount = 311;
    d.alreadyRight = 311;
    return d;
}
inline MappingInstaller::DevicePlan outOfDateDevice(std::string name) {
    MappingInstaller::DevicePlan d = installedDevice(std::move(name));
    d.alreadyRight = 300;
    return d;
}

inline MappingInstaller::Plan plan(std::vector<MappingInstaller::DevicePlan> devices,
                                   std::vector<std::string> allDevices, bool needsWrite = false) {
    MappingInstaller::Plan p;
    p.project = "/Users/dj/SoundSwitch/Club";
    p.devices = std::move(devices);
    p.allDevices = std::move(allDevices);
    if (needsWrite) p.newMappingData = std::vector<uint8_t>{1, 2, 3};
    return p;
}

inline BridgeServer::Client pad(int64_t id, std::optional<std::string> route = std::nullopt,
                                std::optional<std::string> session = std::nullopt) {
    BridgeServer::Client c;
    c.id = id;
    c.address = "this Mac";
    if (route) {
        AppHello hello;
        hello.route = *route;
        hello.app = "1.0";
        hello.session = std::move(session);
        c.hello = hello;
    }
    return c;
}

// A state with nothing wrong: a readable project, SoundSwitch installed and
// running, the server started without error.
inline ModelState healthy() {
    ModelState s;
    s.project = "/Users/dj/SoundSwitch/Club";
    s.soundSwitchInstalled = true;
    s.soundSwitchRunning = true;
    s.serverStarted = true;
    return s;
}

// A ticked, installed USB iPad that is online and reaches SoundSwitch.
inline ModelState readyOverUSB() {
    ModelState state = healthy();
    state.devices = {"iPad"};
    state.pluggedIPads = {"iPad"};
    state.midiSources = {source({"iPad"})};
    state.plan = plan({installedDevice("iPad")}, {"iPad"});
    return state;
}

}  // namespace Fixtures

namespace App {

inline std::ostream& operator<<(std::ostream& out, const RouteRow& r) {
    out << "{" << r.id() << " enabled=" << r.enabled << " inProject=" << r.inProject
        << " install=" << (r.install ? static_cast<int>(*r.install) : -1) << " live=" << static_cast<int>(r.live)
        << " peers=";
    if (r.peers) {
        out << "[";
        for (const auto& p : *r.peers) out << p << ";";
        out << "]";
    } else {
        out << "none";
    }
    out << " admitsAnyone=" << (r.admitsAnyone ? (*r.admitsAnyone ? "true" : "false") : "none")
        << " ignoredName=" << r.ignoredName.value_or("none") << "}";
    return out;
}

inline std::ostream& operator<<(std::ostream& out, const Problem& p) {
    return out << "{kind=" << static_cast<int>(p.kind.value) << ":" << p.kind.text
               << " severity=" << (p.severity == Problem::Severity::blocking ? "blocking" : "advice") << " message=\""
               << p.message << "\" action=" << (p.action ? std::string(Problem::title(*p.action)) : "none") << "}";
}

inline std::ostream& operator<<(std::ostream& out, const CheckItem& c) {
    out << "{" << c.id << " | " << c.title << " | " << c.detail << " | " << c.emphasis.value_or("-")
        << " | done=" << c.done << " | ";
    if (c.button) out << c.button->title;
    return out << "}";
}

inline std::ostream& operator<<(std::ostream& out, const Status& s) { return out << s.sentence(); }

}  // namespace App
