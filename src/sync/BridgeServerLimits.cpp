#include "sync/BridgeServerLimits.h"

#include <algorithm>
#include <map>
#include <optional>

namespace BridgeServerLimits {
namespace {

// The oldest connection among those `in` accepts that has not said hello,
// else the oldest of them; none when it accepts none.
template <typename Predicate>
std::optional<Open> oldestPreferringSilent(const std::vector<Open>& open, Predicate in) {
    std::optional<Open> chosen;
    for (const Open& candidate : open) {
        if (!in(candidate)) continue;
        if (!chosen || (!candidate.hello && chosen->hello) ||
            (candidate.hello == chosen->hello && candidate.id < chosen->id))
            chosen = candidate;
    }
    return chosen;
}

}  // namespace

// A device runs one Ostrel Pad, and a Pad holds one connection. Further ones
// from the same address are dead (its Wi-Fi went, and keep-alive has not
// ended them yet) or a crowd that someone opens. The rule keeps the lone
// connection of a Pad, even one whose hello is still on its way:
//
// - A new connection from an address at its limit takes the place of that
//   address's oldest connection without a hello, or, when all of them have
//   said hello, of its oldest: an iPad back from a dead Wi-Fi gets in at once,
//   as its old connections are the dead ones.
// - On a full server, room is made by the address holding the most
//   connections, the new one counted with its own address. Of the connections
//   of the addresses that hold that most, one without a hello goes first, then
//   the oldest. The address comes before the hello because anyone can send a
//   hello: a crowd that does still cannot push out a Pad alone at its address.
// - A Pad that has said hello and is alone at its address is never closed for
//   a new connection: when the address holding the most holds one such Pad
//   (every connection a Pad of its own that said hello, and the new one from
//   yet another address), the new connection is refused.
Room makeRoom(const std::vector<Open>& open, std::string_view address, std::size_t maxConnections,
              std::size_t maxPerAddress) {
    std::map<std::string_view, std::size_t> held;
    for (const Open& connection : open) ++held[connection.address];
    ++held[address];  // the new connection

    if (held[address] > maxPerAddress) {
        const auto own = oldestPreferringSilent(open, [&](const Open& c) { return c.address == address; });
        return own ? Room{Room::Kind::replaceOwnOldest, own->id} : Room{Room::Kind::refuse};
    }
    if (open.size() < maxConnections) return {};

    std::size_t most = 0;
    for (const Open& connection : open) most = std::max(most, held[connection.address]);
    const auto victim = oldestPreferringSilent(open, [&](const Open& c) { return held[c.address] == most; });
    if (!victim || (victim->hello && most == 1)) return {Room::Kind::refuse};
    return {Room::Kind::replaceWhenFull, victim->id};
}

}  // namespace BridgeServerLimits
