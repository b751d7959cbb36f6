/*
 * Checks how the state of the app becomes the list of problem cards: their order, wording,
 * severity and button. Each test builds a ModelState from the fixtures, changes the few fields
 * that matter and compares the complete list, so an unexpected extra card fails too. Several tests
 * keep altering the same state step by step, which means a later expectation depends on the
 * changes above it. Much of what is checked is severity, where the same fault blocks or merely
 * advises depending on which other routes reach SoundSwitch and which one a connected Pad uses.
 */
#include "app/Problems.h"

#include <gtest/gtest.h>

#include "AppFixtures.h"

namespace {

using namespace Fixtures;
using App::Problem;
using Severity = Problem::Severity;
using Action = Problem::Action;
using Kind = Problem::Kind;
using Cards = std::vector<Problem>;

TEST(Problems, HealthyStateHasNoCards) {
    const ModelState state = readyOverUSB();
    EXPECT_EQ(App::problems(state), Cards{});
    // Attention follows the cards: here there are none, and the next test checks the opposite with
    // a full list.
    EXPECT_FALSE(App::needsAttention(state));
}

TEST(Problems, EveryCardAtOnceInItsFixedOrder) {
    // One state triggers a card of each kind in the list. Desk is ignored, iPad lacks its mappings
    // and Studio's session is closed, so no route is ready and the ignored and missing cards
    // block. The iPad Air is only advice because other routes are online.
    ModelState state = healthy();
    state.server.readError = "venue file: bad marker at byte 12";
    state.projectUnreadable = true;
    state.serverStarted = false;
    state.devices = {"Desk", "iPad", "Studio"};
    state.pluggedIPads = {"iPad", "iPad Air"};
    state.usbIPadsNotEnabled = {"iPad Air"};
    state.midiSources = {source({"Desk"}), source({"iPad"}), session({"Studio"}, {}, 0)};
    state.ignoredDevices = {{"Desk", std::nullopt}};
    state.plan = plan({installedDevice("Desk"), missingDevice("iPad"), installedDevice("Studio")}, {"Desk", "Studio"});
    state.soundSwitchNeedsRestart = true;

    // The order is fixed by kind and not by severity: advice about the project and the local
    // network stands above blocking cards. The ignored card's kind carries a prefixed row id,
    // “other:Desk”, while the USB and session cards carry the bare name.
    const Cards expected{
        {Kind::unreadableProject(), Severity::advice,
         "This project can’t be read right now, so it doesn’t sync to the iPad; SoundSwitch may have updated.",
         Action::details},
        {Kind::localNetwork(), Severity::advice,
         "Ostrel Pad can’t find this Mac yet: Ostrel Bridge needs the local network, and macOS asks you first.",
         Action::turnOnLocalNetwork},
        {Kind::ignored("other:Desk"), Severity::blocking,
         "SoundSwitch ignores Desk. In SoundSwitch’s MIDI Devices, right-click “Desk” and stop ignoring it.",
         Action::openSoundSwitch},
        {Kind::mappings(), Severity::blocking,
         "SoundSwitch doesn’t have Ostrel Pad’s mappings for iPad (USB-C) yet. Ostrel Pad uses the cable while it’s "
         "enabled.",
         Action::install},
        {Kind::usbNotEnabled("iPad Air"), Severity::advice,
         "Your iPad is plugged in, but the Mac hasn’t enabled it. Click Enable next to iPad Air.",
         Action::openAudioMIDISetup},
        {Kind::sessionClosed("Studio"), Severity::advice, "Set “Who may connect to me” to Anyone.",
         Action::openAudioMIDISetup},
        {Kind::macSlept(), Severity::blocking, "SoundSwitch stopped hearing MIDI after the Mac slept.",
         Action::restartSoundSwitch},
    };
    EXPECT_EQ(App::problems(state), expected);
    EXPECT_TRUE(App::needsAttention(state));
}

TEST(Problems, ProjectCards) {
    ModelState state = readyOverUSB();
    state.project.reset();
    state.plan.reset();
    state.planError = "No SoundSwitch project found. Open SoundSwitch once so it records its project.";
    state.projectUnreadable = true;  // never an unreadable card without a project
    // With SoundSwitch not installed there is nothing to open, so the card has no button and asks
    // for an installation instead.
    state.soundSwitchInstalled = false;
    EXPECT_EQ(App::problems(state),
              (Cards{{Kind::noProject(), Severity::blocking,
                      "SoundSwitch isn’t on this Mac. Install it and open it once so Ostrel Bridge can find your "
                      "project.",
                      std::nullopt}}));
    state.soundSwitchInstalled = true;
    EXPECT_EQ(App::problems(state),
              (Cards{{Kind::noProject(), Severity::blocking,
                      "Open SoundSwitch once so Ostrel Bridge can find your project.", Action::openSoundSwitch}}));

    // The flag alone does not make a card; an error must be there to explain it. A plan error
    // gives the sentence about paused installs, while a read error, as in the test above, gives
    // the one about syncing.
    state = readyOverUSB();
    state.projectUnreadable = true;
    EXPECT_EQ(App::problems(state), Cards{}) << "no read error and no plan error";
    state.plan.reset();
    state.planError = "Can't read /Users/dj/SoundSwitch/Club/recordable.";
    EXPECT_EQ(App::problems(state),
              (Cards{{Kind::unreadableProject(), Severity::advice,
                      "Ostrel Pad’s mappings can’t be checked in this project, so installs are paused. SoundSwitch "
                      "may have updated; Details says why.",
                      Action::details}}));
}

TEST(Problems, LocalNetworkCardFollowsTheServer) {
    struct Case {
        bool started, setupOpen, denied;
        std::optional<std::string> error;
        std::optional<Problem> expected;
    };
    const std::string notYet =
        "Ostrel Pad can’t find this Mac yet: Ostrel Bridge needs the local network, and macOS asks you first.";
    // A server that has not started outranks a denial and an error, so the second row still says
    // “yet”. The setup window changes only the button, from turning the network on to continuing
    // the setup. Once started, a denial outranks an error, and the error's own text stays out of
    // the sentence because the Details button leads to it. Started with neither, there is no card.
    const std::vector<Case> cases{
        {false, true, false, std::nullopt,
         Problem{Kind::localNetwork(), Severity::advice, notYet, Action::continueSetup}},
        {false, false, true, "x", Problem{Kind::localNetwork(), Severity::advice, notYet, Action::turnOnLocalNetwork}},
        {true, true, true, "Permission denied",
         Problem{Kind::localNetwork(), Severity::advice,
                 "Ostrel Pad can’t find this Mac: macOS doesn’t let Ostrel Bridge use the local network.",
                 Action::openLocalNetworkSettings}},
        {true, false, false, "Address in use",
         Problem{Kind::localNetwork(), Severity::advice, "Ostrel Pad can’t find this Mac.", Action::details}},
        {true, false, false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // Starts from a state without cards, so whatever appears comes from the four fields set
        // here.
        ModelState state = readyOverUSB();
        state.serverStarted = c.started;
        state.setupWindowOpen = c.setupOpen;
        state.server.localNetworkDenied = c.denied;
        state.server.error = c.error;
        Cards expected;
        if (c.expected) expected.push_back(*c.expected);
        EXPECT_EQ(App::problems(state), expected);
    }
}

TEST(Problems, IgnoredCardBlocksOnlyWhileNothingElseReaches) {
    ModelState state = healthy();
    state.devices = {"iPad", "Ostrel Pad"};
    state.pluggedIPads = {"iPad"};
    state.midiSources = {source({"iPad"})};
    state.ignoredDevices = {{"IPAD", std::nullopt}};
    state.plan = plan({installedDevice("iPad"), installedDevice("Ostrel Pad")}, {"iPad", "Ostrel Pad"});
    // The sentence names the route as the app knows it, “iPad (USB-C)”, but quotes “IPAD” as
    // SoundSwitch stores it, since that is the spelling to look for in its device list. The match
    // between the two ignores case.
    const Problem blocking{Kind::ignored("usb:iPad"), Severity::blocking,
                           "SoundSwitch ignores iPad (USB-C). In SoundSwitch’s MIDI Devices, right-click “IPAD” and "
                           "stop ignoring it.",
                           Action::openSoundSwitch};
    Problem advice = blocking;
    advice.severity = Severity::advice;
    // With no Pad connected, severity depends on whether another route is ready. The ignored iPad
    // is the sole online source, so the card blocks.
    EXPECT_EQ(App::problems(state), Cards{blocking});

    state.midiSources.push_back(source({"Ostrel Pad"}));  // this Mac now reaches SoundSwitch
    EXPECT_EQ(App::problems(state), Cards{advice});

    state.server.clients = {pad(1, "usb")};  // a Pad uses only the ignored route
    // Once a Pad is connected, the route it uses decides. This Mac is still ready, but that does
    // not help a Pad on the ignored cable.
    EXPECT_EQ(App::problems(state), Cards{blocking});

    state.midiSources = {source({"iPad"})};
    state.server.clients = {pad(1, "wifi")};  // a Pad on another (not ready) route
    // The Pad is not on the ignored route, so the card stays advice although no route is ready.
    EXPECT_EQ(App::problems(state), Cards{advice});

    state.soundSwitchInstalled = false;
    // Without SoundSwitch installed the button goes away, while the sentence and severity stay the
    // same.
    advice.action.reset();
    EXPECT_EQ(App::problems(state), Cards{advice});

    state.midiSources.clear();  // an ignored row that is offline gives no card
    EXPECT_EQ(App::problems(state), Cards{});
}

TEST(Problems, MissingRowsAreMergedInRowOrderWithTheCableSentence) {
    ModelState state = healthy();
    state.devices = {"Desk", "iPad"};
    state.pluggedIPads = {"iPad"};
    state.midiSources = {source({"Desk"}), source({"iPad"}), source({"Ostrel Pad"})};
    // Both listed devices lack mappings and this Mac is not in the plan at all, so three rows are
    // missing. They share one card and one Install button. The plan also has its file flag set,
    // but the missing rows take the card's sentence.
    state.plan = plan({missingDevice("Desk"), missingDevice("iPad")}, {}, true);
    // Row order: this Mac (unticked, online, unknown to the project), iPad, Desk.
    const Problem expected{Kind::mappings(), Severity::blocking,
                           "SoundSwitch doesn’t have Ostrel Pad’s mappings for this Mac, iPad (USB-C) and Desk yet. "
                           "Ostrel Pad uses the cable while it’s enabled.",
                           Action::install};
    EXPECT_EQ(App::problems(state), Cards{expected});
}

TEST(Problems, CableSentenceOnlyWhileThePadMayUseTheCable) {
    ModelState state = healthy();
    state.devices = {"iPad", "Studio"};
    state.pluggedIPads = {"iPad"};
    // Anna is connected to Studio's session and Studio's mappings are installed, which makes Wi-Fi
    // a ready route beside the iPad's cable.
    state.midiSources = {source({"iPad"}), session({"Studio"}, {"Anna"}, 2)};
    state.plan = plan({missingDevice("iPad"), installedDevice("Studio")}, {"Studio"});
    const std::string missing = "SoundSwitch doesn’t have Ostrel Pad’s mappings for iPad (USB-C) yet.";
    // No Pad connected: the Wi-Fi route is ready, so the card is advice.
    EXPECT_EQ(App::problems(state),
              (Cards{{Kind::mappings(), Severity::advice, missing + " Ostrel Pad uses the cable while it’s enabled.",
                      Action::install}}));

    // This Pad is known to be on Wi-Fi, so the sentence about using the cable would not apply to
    // it and is left out.
    state.server.clients = {pad(1, "wifi", "Anna")};
    EXPECT_EQ(App::problems(state), (Cards{{Kind::mappings(), Severity::advice, missing, Action::install}}));

    // Removing Studio leaves the cable as the only route, and the Pad is now on it. The missing
    // mappings therefore block, and the cable sentence returns.
    state.devices = {"iPad"};
    state.plan = plan({missingDevice("iPad")}, {});
    state.midiSources = {source({"iPad"})};
    state.server.clients = {pad(1, "usb")};
    EXPECT_EQ(App::problems(state),
              (Cards{{Kind::mappings(), Severity::blocking, missing + " Ostrel Pad uses the cable while it’s enabled.",
                      Action::install}}))
        << "the Pad uses the missing USB route";
}

TEST(Problems, OutdatedAndFileOnlyCardsAreAdvice) {
    ModelState state = healthy();
    state.devices = {"Ostrel Pad", "Desk"};
    // Outdated rows are named in one sentence and outrank the file flag, the last argument. The
    // card is advice even though no MIDI source is online in this state.
    state.plan = plan({outOfDateDevice("Ostrel Pad"), outOfDateDevice("Desk")}, {"Ostrel Pad", "Desk"}, true);
    EXPECT_EQ(App::problems(state),
              (Cards{{Kind::mappings(), Severity::advice, "Ostrel Pad’s mappings for this Mac and Desk need an update.",
                      Action::install}}));

    // With each device installed, only the file flag is left to report, so the sentence names no
    // connection.
    state.plan = plan({installedDevice("Ostrel Pad"), installedDevice("Desk")}, {"Ostrel Pad", "Desk"}, true);
    EXPECT_EQ(App::problems(state), (Cards{{Kind::mappings(), Severity::advice,
                                            "Ostrel Pad’s mappings in SoundSwitch need an update.", Action::install}}));

    state.plan.reset();
    state.devices = {"Ostrel Pad"};
    // The source makes this Mac online, so that an empty list shows a missing plan gives no
    // mappings card even for a live route.
    state.midiSources = {source({"Ostrel Pad"})};
    EXPECT_EQ(App::problems(state), Cards{}) << "no plan, no mappings card";
}

TEST(Problems, USBIPadsNotEnabledBlockUntilSomeRouteIsOnline) {
    ModelState state = healthy();
    state.pluggedIPads = {"iPad", "iPad Air"};
    state.usbIPadsNotEnabled = {"iPad", "iPad Air"};
    // Builds the expected card for one iPad. Kind and sentence both use its name, so two iPads get
    // two distinct cards.
    auto card = [](std::string name, Severity severity) {
        return Problem{Kind::usbNotEnabled(name), severity,
                       "Your iPad is plugged in, but the Mac hasn’t enabled it. Click Enable next to " + name + ".",
                       Action::openAudioMIDISetup};
    };
    EXPECT_EQ(App::problems(state), (Cards{card("iPad", Severity::blocking), card("iPad Air", Severity::blocking)}));
    // One online source is enough to turn both cards from blocking into advice, although neither
    // iPad has been enabled.
    state.midiSources = {source({"Ostrel Pad"})};
    EXPECT_EQ(App::problems(state), (Cards{card("iPad", Severity::advice), card("iPad Air", Severity::advice)}));
}

TEST(Problems, ClosedSessionsNameTheirDeviceWhenThereAreSeveral) {
    ModelState state = healthy();
    state.devices = {"Booth", "Studio", "Lounge"};
    // Policies 0 and 1 both count as closed. An unknown policy gives no card, and neither does the
    // closed session “Unticked”, because it is not among the chosen devices. Two cards remain, so
    // each sentence starts with its device name; with a single closed session the name is left
    // out, as in the test of every card at once.
    state.midiSources = {session({"Booth"}, {}, 0), session({"Studio"}, {}, 1), session({"Lounge"}, {}, std::nullopt),
                         session({"Unticked"}, {}, 0)};
    EXPECT_EQ(App::problems(state),
              (Cards{{Kind::sessionClosed("Booth"), Severity::advice, "Booth: set “Who may connect to me” to Anyone.",
                      Action::openAudioMIDISetup},
                     {Kind::sessionClosed("Studio"), Severity::advice, "Studio: set “Who may connect to me” to Anyone.",
                      Action::openAudioMIDISetup}}));
}

TEST(Problems, ConnectionNamesRankKindsAndQuoteWhenAmbiguous) {
    // The name kinds come from the state: plugged iPads are USB-C, a source with a session is
    // Wi-Fi, “Ostrel Pad” is this Mac, and other names stand for themselves in quotes.
    ModelState state;
    state.pluggedIPads = {"iPad", "iPad Air"};
    state.midiSources = {session({"Studio"}, {}, 2)};
    state.devices = {"Ostrel Pad"};
    struct Case {
        std::vector<std::string> names;
        std::string expected;
    };
    // Names are ranked USB-C, Wi-Fi, this Mac, then others, whatever order they arrive in. A kind
    // that occurs once needs no device name; two USB iPads are told apart by quoting each.
    // Matching ignores case, so “studio” finds the Studio session, and “Desk” with “DESK”
    // collapses into one entry in the first spelling.
    const std::vector<Case> cases{
        {{"Ostrel Pad", "iPad"}, "USB-C and this Mac"},
        {{"iPad", "Ostrel Pad"}, "USB-C and this Mac"},
        {{"iPad", "iPad Air"}, "USB-C “iPad” and USB-C “iPad Air”"},
        {{"Desk", "studio", "OSTREL PAD"}, "Wi-Fi, this Mac and “Desk”"},
        {{"Desk", "DESK"}, "“Desk”"},
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(App::connectionNames(state, c.names), c.expected);
    EXPECT_EQ(App::cardNames({}), "");
}

}  // namespace
