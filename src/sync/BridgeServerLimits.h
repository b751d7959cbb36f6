#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// Which connection makes room when a new one comes to a server at its limits
// (connections in all, and from one address); pure, apart from the sockets.
namespace BridgeServerLimits {

// An open connection as the rule sees it.
struct Open {
    std::int64_t id = 0;  // a larger number is a younger connection
    std::string_view address;
    bool hello = false;  // it has said hello: an Ostrel Pad
};

struct Room {
    enum class Kind {
        admit,             // there is room
        replaceOwnOldest,  // the new connection's address is at its limit; `victim` is one of its own
        replaceWhenFull,   // the server is full; `victim` is from the address that holds the most
        refuse,            // the server is full of Pads that said hello, each alone at its address
    };
    Kind kind = Kind::admit;
    std::int64_t victim = 0;  // the connection closed to make room, for the replace kinds

    friend bool operator==(const Room&, const Room&) = default;
};

// What a new connection from `address` finds among the `open` ones.
Room makeRoom(const std::vector<Open>& open, std::string_view address, std::size_t maxConnections,
              std::size_t maxPerAddress);

}  // namespace BridgeServerLimits
