/*
 * Drives the MIDI watcher against a hand-made MIDI system, so its list of sources can be checked
 * without real devices. A test fills in endpoints, session descriptions or USB devices, builds the
 * watcher from the fake's services, then starts or refreshes it and compares the sources with what
 * it expects. The fake counts opens and listings and keeps the announcement callback, which lets
 * tests see what the watcher asked for and play the system's part. The services refer back to the
 * fake, so each test declares the fake before the watcher and it is destroyed after it.
 */
#include "app/MIDIFakes.h"

#include <gtest/gtest.h>

namespace {

using Source = MIDIWatch::Source;
using Json = nlohmann::ordered_json;
using Names = std::vector<std::string>;

// The two spellings look alike on screen but differ in bytes, so they show whether names are
// normalised before being compared or stored.
const std::string precomposed = "Café";       // é as U+00E9
const std::string decomposed = "Cafe\u0301";  // e + U+0301, escaped: an editor could compose it unseen

// A source that is not a network session: connectedPeers is nullopt here, which is different from
// an empty list, the value for a session with nobody connected.
Source plain(Names names) { return {std::move(names), std::nullopt, std::nullopt}; }

TEST(MIDIWatch, ListsOnlineSourcesWithNamesOnceSortedByFirstNameAsPlainText) {
    FakeMIDISystem system;
    // Offline endpoints are left out of the list, so “Gone” has no counterpart in the expected
    // sources.
    Platform::MIDIEndpoint offline = FakeMIDISystem::endpoint("9", "Gone");
    offline.offline = true;
    system.endpoints = {
        FakeMIDISystem::endpoint("1", "b"),
        FakeMIDISystem::endpoint("2", "Ostrel Pad", "Ostrel Pad"),
        FakeMIDISystem::endpoint("3", "a", "first a"),
        offline,
        FakeMIDISystem::endpoint("4", "B"),
        FakeMIDISystem::endpoint("5", std::nullopt),
        FakeMIDISystem::endpoint("6", decomposed, precomposed),
        FakeMIDISystem::endpoint("7", "a", "second a"),
        FakeMIDISystem::endpoint("8", std::nullopt, "Port only"),
    };
    MIDIWatch watch(system.services());
    watch.start();

    // The order is by character code, so capitals come before small letters: “B”, “Café”, “Ostrel
    // Pad” and “Port only” all precede “a”. A display name goes before the port name, and endpoint
    // 8, which has no display name, is listed by its port name alone. Endpoint 2 gives the same
    // text twice and keeps one name.
    const std::vector<Source> expected = {
        plain({}),  // no names sorts first
        plain({"B"}),
        plain({precomposed}),  // canonically equal names count once, normalised
        plain({"Ostrel Pad"}),
        plain({"Port only"}),
        plain({"a", "first a"}),  // equal first names keep the system's order
        plain({"a", "second a"}),
        plain({"b"}),
    };
    EXPECT_EQ(watch.sources(), expected);
}

TEST(MIDIWatch, CallsOnChangeOnlyWhenTheListDiffers) {
    FakeMIDISystem system;
    system.endpoints = {FakeMIDISystem::endpoint("1", "Ostrel Pad")};
    MIDIWatch watch(system.services());
    std::vector<std::vector<Source>> reported;
    watch.onChange = [&](const std::vector<Source>& sources) {
        EXPECT_EQ(sources, watch.sources()) << "stored before the call";
        reported.push_back(sources);
    };

    // Starting does the first listing and reports it, since one source differs from the initial
    // empty list. The two refreshes find an equal list and stay silent, leaving one report.
    watch.start();
    watch.refresh();
    watch.refresh();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], std::vector<Source>{plain({"Ostrel Pad"})});

    // The same names in another system order sort to an equal list.
    system.endpoints = {FakeMIDISystem::endpoint("2", "iPad"), FakeMIDISystem::endpoint("1", "Ostrel Pad")};
    // This refresh makes the second report. The next one sees the endpoints swapped, but sorting
    // puts “Ostrel Pad” before “iPad” again, so no third report follows.
    watch.refresh();
    system.endpoints = {FakeMIDISystem::endpoint("1", "Ostrel Pad"), FakeMIDISystem::endpoint("2", "iPad")};
    watch.refresh();
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[1], (std::vector<Source>{plain({"Ostrel Pad"}), plain({"iPad"})}));

    // A session peer joining is a change too, and an announcement re-lists by itself.
    system.sessions["2"] = Json{{"peers", Json::array()}};
    // Stops the test if no callback was handed over, because calling an empty std::function would
    // throw.
    ASSERT_TRUE(system.announce);
    system.announce();
    system.announce();
    ASSERT_EQ(reported.size(), 3u);
    // Index 1 is the iPad after sorting. Its peers went from nullopt to an empty list, which is
    // enough to count as a change; the second announcement found nothing new.
    EXPECT_EQ(reported[2][1].connectedPeers, Names{});
}

TEST(MIDIWatch, AnEmptySystemReportsNoChangeAtStart) {
    FakeMIDISystem system;
    MIDIWatch watch(system.services());
    int changes = 0;
    watch.onChange = [&](const std::vector<Source>&) { ++changes; };
    watch.start();
    // The listing did take place, but its empty result equals the list the watcher began with, so
    // onChange is not called.
    EXPECT_EQ(system.listings, 1);
    EXPECT_EQ(changes, 0);
}

TEST(MIDIWatch, ReadsNetworkSessionDescriptions) {
    const Json running = {{"name", "iPad"}, {"state", "running"}};
    struct Case {
        const char* what;
        std::optional<Json> description;
        std::optional<Names> peers;
        std::optional<std::int64_t> joinPolicy;
    };
    // Peers and join policy are read independently, so a malformed value in one does not spoil the
    // other: a text in place of the peer list still leaves policy 0 readable. An object always
    // makes the source a session, with an empty peer list if nothing usable is found. One entry
    // that is not an object empties the whole peer list, whereas a nameless peer is merely
    // skipped. The policy must be a whole number; text, fractions and Booleans give nullopt.
    const std::vector<Case> cases = {
        {"not a session", std::nullopt, std::nullopt, std::nullopt},
        {"description not an object", Json::array({running}), std::nullopt, std::nullopt},
        {"no peers key", Json::object(), Names{}, std::nullopt},
        {"running and stopped peers",
         Json{{"peers", {running, {{"name", "Mac"}, {"state", "stopped"}}}}, {"join-policy", 2}}, Names{"iPad"}, 2},
        {"peers in session order, nameless and non-text names left out",
         Json{{"peers",
               {{{"name", "Zed"}, {"state", "running"}},
                {{"state", "running"}},
                {{"name", 7}, {"state", "running"}},
                {{"name", decomposed}, {"state", "running"}}}}},
         Names{"Zed", precomposed}, std::nullopt},
        {"state is compared as exact text", Json{{"peers", {{{"name", "iPad"}, {"state", "Running"}}}}}, Names{},
         std::nullopt},
        {"peers not a list", Json{{"peers", "iPad"}, {"join-policy", 0}}, Names{}, 0},
        {"peers not all objects", Json{{"peers", {running, "iPad"}}}, Names{}, std::nullopt},
        {"join policy as text", Json{{"join-policy", "2"}}, Names{}, std::nullopt},
        {"join policy fractional", Json{{"join-policy", 1.5}}, Names{}, std::nullopt},
        {"join policy Boolean", Json{{"join-policy", true}}, Names{}, std::nullopt},
        {"join policy negative", Json{{"join-policy", -1}}, Names{}, -1},
    };
    for (const Case& c : cases) {
        FakeMIDISystem system;
        system.endpoints = {FakeMIDISystem::endpoint("1", "Studio")};
        // Without an entry in the map the fake returns nullopt, which is how the system says that
        // an endpoint is not a session.
        if (c.description) system.sessions["1"] = *c.description;
        MIDIWatch watch(system.services());
        watch.start();
        ASSERT_EQ(watch.sources().size(), 1u) << c.what;
        const Source expected{{"Studio"}, c.peers, c.joinPolicy};
        EXPECT_EQ(watch.sources()[0], expected) << c.what;
    }
}

TEST(MIDIWatch, StartsOnceAndRetriesAfterARefusal) {
    FakeMIDISystem system;
    system.refusal = "No such file or directory";
    MIDIWatch watch(system.services());
    watch.start();
    EXPECT_EQ(watch.error(), "CoreMIDI unavailable (No such file or directory)");
    EXPECT_EQ(watch.client(), 0u);
    EXPECT_EQ(system.listings, 1) << "lists once even without a connection";

    system.refusal.reset();
    // A refused start does not count as started, so this call opens again and lists again,
    // bringing both counters to 2.
    watch.start();
    EXPECT_EQ(system.opens, 2);
    EXPECT_NE(watch.client(), 0u);
    EXPECT_EQ(system.listings, 2);

    watch.start();
    EXPECT_EQ(system.opens, 2) << "a second start does nothing";
    EXPECT_EQ(system.listings, 2) << "not even a refresh";

    watch.stop();
    EXPECT_EQ(watch.client(), 0u);
    EXPECT_FALSE(system.connected);
}

// The whole name has to match, after case and Unicode form are evened out, and a match on any one
// of the source's names is enough. A source without names matches nothing, not even an empty text.
TEST(MIDIWatch, MatchesNamesIgnoringCase) {
    const Source pad = plain({"Ostrel Pad"});
    EXPECT_TRUE(pad.matches("ostrel pad"));
    EXPECT_TRUE(plain({"Display", "CAFÉ"}).matches(decomposed));
    EXPECT_FALSE(pad.matches("Ostrel Pad 2"));
    EXPECT_FALSE(plain({}).matches(""));
}

TEST(MIDIWatch, USBIPadsWithoutMIDIIgnoreCaseAndNetworkSessions) {
    FakeMIDISystem system;
    system.usb = {{0x05AC, "iPad Air"}, {0x05AC, "iPad mini"}, {0x05AC, "iPad Air"}};
    system.endpoints = {FakeMIDISystem::endpoint("1", "IPAD AIR"), FakeMIDISystem::endpoint("2", "iPad mini")};
    system.sessions["2"] = Json{{"peers", Json::array({{{"name", "Mac"}, {"state", "running"}}})}};
    MIDIWatch watch(system.services());

    // Before the first listing there are no known sources to pair with, so each plugged iPad
    // counts as lacking MIDI. Two iPads of the same name stay two entries.
    EXPECT_EQ(watch.usbIPadsWithoutMIDI(), (Names{"iPad Air", "iPad mini", "iPad Air"})) << "no refresh yet";
    watch.start();
    EXPECT_EQ(watch.usbIPads(), (Names{"iPad Air", "iPad mini", "iPad Air"}));
    // The single source “IPAD AIR” accounts for both iPads called “iPad Air”. The source “iPad
    // mini” has a session description, so it is a network route and its USB namesake remains
    // unmatched.
    EXPECT_EQ(watch.usbIPadsWithoutMIDI(), Names{"iPad mini"}) << "a session of that name is no USB source";
}

}  // namespace
