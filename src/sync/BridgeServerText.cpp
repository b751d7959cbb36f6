// The texts by which the server shows a Pad and names itself; pure functions.

#include "sync/BridgeServer.h"

#include "platform/Text.h"

#include <algorithm>
#include <cctype>

std::optional<AppHello> BridgeServer::hello(std::string_view line) {
    const auto header = LineHeader::decode(line);
    if (!header || header->type != AppHello::typeName) return std::nullopt;
    return AppHello::decode(line);
}

std::string BridgeServer::describe(const AppHello& hello) {
    const auto route = hello.appRoute();
    if (!route) return "“" + printable(hello.route) + "”";
    switch (*route) {
    case AppHello::Route::usb: return "USB-C";
    case AppHello::Route::wifi:
        if (!hello.session) return "Wi-Fi";
        return "Wi-Fi (as “" + printable(*hello.session) + "”)";
    case AppHello::Route::mac: return "this Mac’s port";
    case AppHello::Route::notConnected: return "no connection yet";
    }
    return {};
}

std::string BridgeServer::printable(std::string_view text) { return Platform::Text::printableName(text, 64); }

std::string BridgeServer::clientName(std::string_view host) {
    host = host.substr(0, host.find('%'));
    // A dual-stack listener sees IPv4 peers as IPv4-mapped IPv6 addresses.
    constexpr std::string_view mapped = "::ffff:";
    if (host.size() > mapped.size() && host.find('.') != std::string_view::npos &&
        std::equal(mapped.begin(), mapped.end(), host.begin(),
                   [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
        host.remove_prefix(mapped.size());
    if (host == "127.0.0.1" || host == "::1") return "this Mac";
    return std::string(host);
}

std::string BridgeServer::serviceName(std::string_view hostName) {
    std::string name = "Ostrel Bridge on " + std::string(hostName.empty() ? "Mac" : hostName);
    constexpr std::size_t limit = 63;
    if (name.size() > limit) {
        std::size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return name;
}

std::string BridgeServer::Client::summary() const {
    if (!hello) return address;
    return address + " · " + describe(*hello) + " · " + printable(hello->app);
}
