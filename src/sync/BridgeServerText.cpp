// The texts by which the server shows a Pad, names itself and logs what it
// does; pure functions.

#include "sync/BridgeServerText.h"

#include "sync/BridgeServer.h"
#include "sync/JsonLine.h"

#include "platform/Text.h"

#include <algorithm>
#include <cctype>

// Gives none at the first test a line fails: not JSON, no readable header, or a header of another
// type. The type is checked before any field of the hello is read, so a line of another kind that
// happens to hold the same keys is not taken for one.
std::optional<AppHello> BridgeServer::hello(std::string_view line) {
    const auto value = JsonLine::parse(line);  // once, for the header and the hello
    if (!value) return std::nullopt;
    const auto header = LineHeader::fromJson(*value);
    if (!header || header->type != AppHello::typeName) return std::nullopt;
    return AppHello::fromJson(*value);
}

// A route that appRoute() does not know is shown in quotation marks as the Pad sent it, so it
// can't be mistaken for one of the fixed wordings. Both texts that come from the Pad, the route
// and the session, go through printable() first.
std::string BridgeServer::describe(const AppHello& hello) {
    const auto route = hello.appRoute();
    if (!route) return "“" + printable(hello.route) + "”";
    switch (*route) {
    case AppHello::Route::usb: return "USB-C";
    case AppHello::Route::wifi:
        // The session is shown for this route only: a session "Stage" gives Wi-Fi (as “Stage”).
        if (!hello.session) return "Wi-Fi";
        return "Wi-Fi (as “" + printable(*hello.session) + "”)";
    case AppHello::Route::mac: return "this Mac’s port";
    case AppHello::Route::notConnected: return "no connection yet";
    }
    // Each case above returns, so this is reached only by a value that none of them names; the
    // result is then empty.
    return {};
}

std::string BridgeServer::printable(std::string_view text) { return Platform::Text::printableName(text, 64); }

// The order matters: the scope goes first, then the mapped prefix, so that a mapped loopback
// address with a scope still ends as "this Mac". Without a '%' the whole host is kept.
std::string BridgeServer::clientName(std::string_view host) {
    host = host.substr(0, host.find('%'));
    // A dual-stack listener sees IPv4 peers as IPv4-mapped IPv6 addresses.
    constexpr std::string_view mapped = "::ffff:";
    // The size test comes first because std::equal reads as many characters of the host as the
    // prefix has. The dot limits this to the dotted form; a mapped address written in hex groups
    // stays whole. Only the host's characters are lowered, as the prefix is lower case already.
    if (host.size() > mapped.size() && host.find('.') != std::string_view::npos &&
        std::equal(mapped.begin(), mapped.end(), host.begin(),
                   [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
        host.remove_prefix(mapped.size());
    if (host == "127.0.0.1" || host == "::1") return "this Mac";
    return std::string(host);
}

// The limit counts bytes, not characters. The fixed words take 17 of the 63, which leaves 46 for
// the computer's name.
std::string BridgeServer::serviceName(std::string_view hostName) {
    std::string name = "Ostrel Bridge on " + std::string(hostName.empty() ? "Mac" : hostName);
    constexpr std::size_t limit = 63;
    if (name.size() > limit) {
        // `cut` is the first byte to drop. While it is a UTF-8 continuation byte it moves back, so
        // no character is split: with a two-byte character at bytes 62 and 63, the cut goes from
        // 63 to 62 and the whole character is left out.
        std::size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return name;
}

// Until the hello arrives the address is all there is to show.
std::string ServerClient::summary() const {
    if (!hello) return address;
    return address + " · " + BridgeServer::describe(*hello) + " · " + BridgeServer::printable(hello->app);
}

namespace BridgeServerText {
namespace {

// Begins with a space because it is appended to a sentence that has already ended.
std::string tryingAgain(std::chrono::seconds delay) {
    return " Trying again in " + std::to_string(delay.count()) + " s.";
}

}  // namespace

// The full stop after the error is added here, so the error is expected without one.
std::string cantListen(std::string_view error, std::chrono::seconds retryDelay) {
    return "Can't listen: " + std::string(error) + "." + tryingAgain(retryDelay);
}

std::string listenerWaiting(std::string_view error) { return "Network listener waiting: " + std::string(error); }

std::string listenerFailed(std::string_view error, std::chrono::seconds retryDelay) {
    return "Network listener failed: " + std::string(error) + "." + tryingAgain(retryDelay);
}

std::string listening(std::uint16_t port) { return "Listening on port " + std::to_string(port) + "."; }

std::string advertising(std::string_view serviceName) {
    return "Advertising \"" + std::string(serviceName) + "\" on the local network.";
}

std::string tooManyPads(std::size_t limit) {
    return "Too many Ostrel Pads: connections beyond " + std::to_string(limit) + " are closed.";
}

std::string tooManyConnections(std::size_t limit) {
    return "Too many connections: beyond " + std::to_string(limit) +
           ", each new one takes the place of one from the address that holds the most.";
}

std::string tooManyFromPeer(std::string_view address, std::size_t limit) {
    return "Too many connections from " + std::string(address) + ": beyond " + std::to_string(limit) +
           ", each new one takes the place of the oldest from there.";
}

std::string padConnected(std::string_view address) { return "Ostrel Pad connected (" + std::string(address) + ")."; }

std::string padDisconnected(std::string_view address) {
    return "Ostrel Pad disconnected (" + std::string(address) + ").";
}

// The arguments go in unfiltered. The words of BridgeServer::describe() fit as the route, and have
// the Pad's own text already passed through printable().
std::string padSendsOver(std::string_view address, std::string_view route, std::string_view version) {
    return "Ostrel Pad (" + std::string(address) + ") sends over " + std::string(route) + ", version " +
           std::string(version) + ".";
}

std::string project(std::string_view folder) { return "Project: " + std::string(folder); }

std::string projectNotReadable(std::string_view folder) {
    return "Project: " + std::string(folder) + " (not readable yet; names cleared)";
}

std::string cantReadYet(std::string_view projectName, std::string_view error) {
    return "Can't read " + std::string(projectName) + " yet: " + std::string(error);
}

std::string looksNotRead(std::string_view error) { return "Static looks not read: " + std::string(error); }

std::string overridesNotRead(std::string_view error) {
    return "Color and position overrides not read: " + std::string(error);
}

// `change` and `looks` are finished phrases, such as "Verse autoloop 5 renamed" and the result of
// staticLooks() or noStaticLooks. The number of autoloop banks is part of the fixed sentence.
std::string namesUpdated(std::string_view change, std::string_view looks, std::size_t padCount) {
    return "Names updated (" + std::string(change) + "): 4 autoloop banks, " + std::string(looks) + ". Sending to " +
           std::to_string(padCount) + " Ostrel Pad(s).";
}

std::string projectOpened(std::string_view name) { return "Project " + std::string(name) + " opened"; }

std::string staticLooks(std::size_t count) { return std::to_string(count) + " static looks"; }

}  // namespace BridgeServerText
