/*
 * Checks what is derived from the state for others to read: the status message for the Pads, the
 * log lines for MIDI and USB changes, and the login item's error text. The MIDI lines come from
 * comparing two lists of route rows. App::checkUSB keeps no memory between calls: what it must
 * remember is returned in its result, and the caller has to put it into the next input.
 */
#include "app/StatusPush.h"

#include <gtest/gtest.h>

#include "AppFixtures.h"

namespace {

using namespace Fixtures;
using Lines = std::vector<std::string>;

TEST(StatusPush, StatusCarriesStateAndEveryRouteInRowOrder) {
    ModelState state;
    state.devices = {"iPad"};
    state.pluggedIPads = {"iPad"};
    state.midiSources = {source({"iPad"}), source({"Ostrel Pad"})};
    state.soundSwitchNeedsRestart = true;
    const auto launched = std::chrono::system_clock::time_point(std::chrono::seconds(1'700'000'000));

    BridgeStatus closed = App::bridgeStatus(state, launched, std::nullopt);
    EXPECT_EQ(closed.type, "status");
    EXPECT_EQ(closed.version, 1);
    EXPECT_FALSE(closed.soundSwitchRunning);
    EXPECT_EQ(closed.soundSwitchLaunched, std::nullopt) << "a launch date only while SoundSwitch runs";
    EXPECT_TRUE(closed.needsRestart);
    EXPECT_EQ(closed.sentAt, std::nullopt);
    EXPECT_EQ(closed.bridgeVersion, std::nullopt);
    // Stops the test here on a wrong count, as the next lines index the rows. The mac row comes
    // first although the iPad's source is listed first.
    ASSERT_EQ(closed.routes.size(), 2u);
    EXPECT_EQ(closed.routes[0].kind, "mac");
    EXPECT_EQ(closed.routes[1].kind, "usb");

    state.soundSwitchRunning = true;
    BridgeStatus running = App::bridgeStatus(state, launched, "1.2");
    EXPECT_EQ(running.soundSwitchLaunched, launched);
    EXPECT_EQ(running.bridgeVersion, "1.2");
    EXPECT_EQ(App::bridgeStatus(state, std::nullopt, "1.2").soundSwitchLaunched, std::nullopt)
        << "found only through the process list";
}

TEST(StatusPush, MidiLinesListConnectionsThenDisconnectionsInIdOrder) {
    ModelState before;
    before.devices = {"Desk", "iPad"};
    before.pluggedIPads = {"iPad"};
    // The Studio session exists both before and after, but has no participant yet. It counts as
    // connected only once Anna has joined.
    before.midiSources = {source({"Desk"}), source({"Ostrel Pad"}), session({"Studio"}, {}, 2)};
    ModelState after = before;
    after.midiSources = {source({"iPad"}), session({"Studio"}, {"Anna"}, 2), source({"Zed"})};
    after.devices.push_back("Zed");
    // Within each group the kind decides before the name: Zed (other), iPad (usb), Studio (wifi),
    // then Ostrel Pad (mac) before Desk (other).
    EXPECT_EQ(App::midiChangeLines(App::routeRows(before), App::routeRows(after)),
              (Lines{"MIDI: Zed connected", "MIDI: iPad over USB-C (“iPad”) connected",
                     "MIDI: iPad over Wi-Fi (“Studio”) connected", "MIDI: Ostrel Pad on this Mac disconnected",
                     "MIDI: Desk disconnected"}));
    EXPECT_EQ(App::midiChangeLines(App::routeRows(after), App::routeRows(after)), Lines{});
}

TEST(USBCheck, AnIPadWithoutMIDIOnTwoChecksIsNotEnabled) {
    App::USBCheckInput input;
    // Plays the caller's part between two checks: it carries the remembered values over into the
    // next input.
    auto run = [&](Lines plugged, Lines withoutMIDI) {
        input.usbIPads = std::move(plugged);
        input.withoutMIDI = std::move(withoutMIDI);
        auto check = App::checkUSB(input);
        input.pending = check.pending;
        input.notEnabled = check.notEnabled;
        // The returned set has to be stored before the names just opened are added, or it would
        // overwrite them and Audio MIDI Setup would open again on a later check.
        input.openedAudioMIDISetupFor = check.openedAudioMIDISetupFor;
        for (const auto& name : check.openFor) input.openedAudioMIDISetupFor.insert(name);  // it opened
        return check;
    };
    const std::string notEnabledLine =
        "An iPad is on USB-C but not enabled for MIDI: Audio MIDI Setup → Audio Devices → iPad → Enable.";

    auto first = run({"iPad", "iPad"}, {"iPad", "iPad"});
    EXPECT_EQ(first.pluggedIPads, Lines{"iPad"}) << "two iPads of one name: listed once";
    EXPECT_EQ(first.notEnabled, Lines{}) << "the first check only notes it";
    EXPECT_EQ(first.logLines, Lines{});

    auto second = run({"iPad", "iPad"}, {"iPad", "iPad"});
    EXPECT_EQ(second.notEnabled, Lines{"iPad"});
    EXPECT_EQ(second.logLines, Lines{notEnabledLine}) << "the opening is logged once it happened";
    EXPECT_EQ(second.openFor, Lines{"iPad"});
    EXPECT_EQ(run({"iPad"}, {"iPad"}).logLines, Lines{}) << "later checks change nothing";

    // The list goes from one iPad to none, which is logged. The very first check also ended with
    // an empty list, but nothing had changed then.
    auto enabled = run({"iPad"}, {});
    EXPECT_EQ(enabled.logLines, Lines{"USB-C: no iPad waiting to be enabled."});
    // Having MIDI for one check cleared the pending note, so it again takes two checks to report
    // the iPad. This first one only notes it.
    run({"iPad"}, {"iPad"});
    auto again = run({"iPad"}, {"iPad"});
    EXPECT_EQ(again.logLines, Lines{notEnabledLine}) << "Audio MIDI Setup opened once per plugging";
    EXPECT_EQ(again.openFor, Lines{});

    // Only unplugging clears the memory of the opening. Being enabled in between, as above, did
    // not.
    run({}, {});  // unplugged: forgotten
    EXPECT_TRUE(input.openedAudioMIDISetupFor.empty());
    run({"iPad"}, {"iPad"});
    EXPECT_EQ(run({"iPad"}, {"iPad"}).openFor, Lines{"iPad"});
}

TEST(USBCheck, LeavingAndJoiningTheList) {
    App::USBCheckInput input;
    input.usbIPads = {"iPad B", "iPad A"};
    input.withoutMIDI = {"iPad B", "iPad A"};
    input.pending = {"iPad A", "iPad B"};
    input.notEnabled = {"iPad A", "iPad B"};
    // Only iPad B still lacks MIDI, so iPad A leaves the list. As the list doesn't become empty,
    // the "no iPad waiting" line isn't due either.
    input.withoutMIDI = {"iPad B"};
    auto left = App::checkUSB(input);
    // The input has B before A: the names come back sorted.
    EXPECT_EQ(left.pluggedIPads, (Lines{"iPad A", "iPad B"}));
    EXPECT_EQ(left.notEnabled, Lines{"iPad B"});
    EXPECT_EQ(left.logLines, Lines{}) << "an iPad left, none joined";

    // iPad B joins at once, because the pending list set above still holds it and this check
    // counts as its second.
    input.notEnabled = {"iPad A"};
    input.withoutMIDI = {"iPad B", "iPad A"};
    input.autoOpenAudioMIDISetup = false;
    auto joined = App::checkUSB(input);
    EXPECT_EQ(joined.notEnabled, (Lines{"iPad A", "iPad B"}));
    EXPECT_EQ(joined.logLines.size(), 1u) << "no opening while switched off";
    EXPECT_EQ(joined.openFor, Lines{});
}

TEST(LoginItem, ErrorSentenceKeepsItsPlainApostrophe) {
    // The error text is set in mid-sentence and a full stop follows it, so it is passed in without
    // one.
    EXPECT_EQ(App::loginErrorText("Operation not permitted"),
              "Couldn't change it: Operation not permitted. Move Ostrel Bridge to Applications and try again.");
}

}  // namespace
