#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Every log sentence of the bridge server and its project follower in one
// table, character for character. The pieces outside text fills in (an error,
// a peer's address, a folder) come in as arguments.
namespace BridgeServerText {

// The listener and its advertisement.
std::string cantListen(std::string_view error, std::chrono::seconds retryDelay);
std::string listenerWaiting(std::string_view error);
std::string listenerFailed(std::string_view error, std::chrono::seconds retryDelay);
std::string listening(std::uint16_t port);
std::string advertising(std::string_view serviceName);
inline constexpr std::string_view notAdvertised = "No longer advertised on the local network.";

// Connections.
std::string tooManyPads(std::size_t limit);
std::string tooManyConnections(std::size_t limit);
std::string tooManyFromPeer(std::string_view address, std::size_t limit);
std::string padConnected(std::string_view address);
std::string padDisconnected(std::string_view address);
std::string padSendsOver(std::string_view address, std::string_view route, std::string_view version);

// Keeping the Mac awake.
inline constexpr std::string_view keepAwakeReason =
    "Ostrel Pad is connected: SoundSwitch stops hearing MIDI after the Mac sleeps.";
inline constexpr std::string_view keepingAwake = "Keeping the Mac awake while Ostrel Pad is connected.";
inline constexpr std::string_view maySleep = "No Ostrel Pad connected: the Mac may sleep again.";

// Following the project.
inline constexpr std::string_view noProject = "No SoundSwitch project found.";
std::string project(std::string_view folder);
std::string projectNotReadable(std::string_view folder);
std::string cantReadYet(std::string_view projectName, std::string_view error);
std::string looksNotRead(std::string_view error);
std::string overridesNotRead(std::string_view error);
inline constexpr std::string_view venueSwitchedUnreadable =
    "Venue switched, but the project can't be read yet; its static looks are withheld.";
std::string namesUpdated(std::string_view change, std::string_view looks, std::size_t padCount);

// What changed, as the last change shows it.
inline constexpr std::string_view movementKnobsChanged = "Movement Rate or Size changed";
std::string projectOpened(std::string_view name);
std::string staticLooks(std::size_t count);
inline constexpr std::string_view noStaticLooks = "no static looks";

}  // namespace BridgeServerText
