#include "sync/BridgeServerLimits.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using BridgeServerLimits::Open;
using BridgeServerLimits::Room;
using Kind = Room::Kind;

// Open connections written as addresses in the order they were accepted
// (numbered 1, 2, …), a "*" after those that said hello: "a* b b".
struct Connections {
    explicit Connections(const std::string& text) {
        std::istringstream words(text);
        for (std::string word; words >> word;) names.push_back(word);
        for (const auto& name : names) {
            const bool hello = name.ends_with('*');
            open.push_back({static_cast<std::int64_t>(open.size() + 1),
                            std::string_view(name).substr(0, name.size() - (hello ? 1 : 0)), hello});
        }
    }
    std::vector<std::string> names;
    std::vector<Open> open;
};

// `count` connections from each of the addresses f1, f2, … fN in turn, none with a hello.
std::string crowd(int addresses, int count) {
    std::string text;
    for (int a = 1; a <= addresses; ++a)
        for (int i = 0; i < count; ++i) text += " f" + std::to_string(a);
    return text;
}

TEST(BridgeServerLimits, WhichConnectionMakesRoom) {
    struct Case {
        const char* what;
        std::string open;
        const char* address;  // of the new connection
        std::size_t max, perAddress;
        Room room;
    };
    const Case cases[] = {
        {"room left", "a b*", "c", 3, 2, {}},
        {"room left at the new one's address", "a b*", "a", 3, 2, {}},
        // An address at its limit.
        {"its own oldest without a hello", "a* b a a", "a", 8, 3, {Kind::replaceOwnOldest, 3}},
        {"its own oldest when all said hello", "a* b a* a*", "a", 8, 3, {Kind::replaceOwnOldest, 1}},
        {"at its limit on a full server", "a* b a* a*", "a", 4, 3, {Kind::replaceOwnOldest, 1}},
        // A full server.
        {"not the lone Pad, though its connection is the oldest without a hello",
         "p a a a",
         "c",
         4,
         8,
         {Kind::replaceWhenFull, 2}},
        {"the fullest address's oldest, though all of it said hello",
         "p a* a* a*",
         "c",
         4,
         8,
         {Kind::replaceWhenFull, 2}},
        {"among equally full addresses, one without a hello first", "a* b b a", "c", 4, 8, {Kind::replaceWhenFull, 2}},
        {"a Pad back after its Wi-Fi went: the new one counts with its address",
         "p* q* r* s*",
         "q",
         4,
         8,
         {Kind::replaceWhenFull, 2}},
        {"lone connections: the oldest without a hello", "p* q r* s", "t", 4, 8, {Kind::replaceWhenFull, 2}},
        {"lone Pads that said hello keep their places", "p* q* r* s*", "t", 4, 8, {Kind::refuse}},
        // The limits the server runs with: a crowd from eight addresses, and a Pad joining it.
        {"a crowd makes room for a Pad", crowd(8, 8), "p", 64, 8, {Kind::replaceWhenFull, 1}},
        {"the crowd again, the Pad's one connection not yet said hello",
         "p" + crowd(1, 7) + crowd(8, 8).substr(24),
         "f1",
         64,
         8,
         {Kind::replaceWhenFull, 2}},
        {"the crowd from a new address: one of an address that holds eight",
         "p" + crowd(8, 8).substr(3),
         "f9",
         64,
         8,
         {Kind::replaceWhenFull, 9}},
    };
    for (const auto& c : cases) {
        const Connections connections(c.open);
        const Room room = BridgeServerLimits::makeRoom(connections.open, c.address, c.max, c.perAddress);
        EXPECT_EQ(room.kind, c.room.kind) << c.what;
        EXPECT_EQ(room.victim, c.room.victim) << c.what;
    }
}

}  // namespace
