/*
 * Checks how two snapshots of a library are turned into one short phrase, and when a difference is
 * confined to the movement rate and size. Cases start from base(), and changed() applies an edit
 * to a fresh copy, so no case sees another's edit. describeChange() names a single difference,
 * condenses several into a count, and falls back to "names changed" when it finds nothing it
 * reports. An absent old library and a venue switch take precedence over that item list.
 */
#include "sync/ChangeDescription.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Library = SoundSwitchLibrary;
using Texts = std::vector<std::string>;
using OptionalTexts = Library::OptionalTexts;
using ChangeDescription::describeChange;
using ChangeDescription::onlyMovementKnobsChanged;

// Two banks of three autoloops, two look banks of two slots (looks 1–2 and
// 33–34), everything read.
Library base() {
    // The outer optionals tell whether a part was read at all, the inner ones whether a slot is
    // filled. Both filled and empty slots are present so that edits can go either way: look 1 can
    // be renamed or removed, while look 33 can be added. Designated initializers must follow the
    // declaration order of the struct's members.
    return Library{
        .project = "Club",
        .autoloopBanks = {"Intro", "Verse"},
        .autoloops = {{"A1", "A2", "A3"}, {"B1", "B2", "B3"}},
        .looks = std::vector<OptionalTexts>{{"Warm", std::nullopt}, {std::nullopt, "Blue"}},
        .lookBanks = Texts{"Looks 1", "Looks 2"},
        .colorOverrides = Texts{"#FF0000", "#00FF00"},
        .positions = OptionalTexts{"Front", std::nullopt, std::nullopt},
        .autoloopColors = std::vector<OptionalTexts>{{"#FFFFFF", std::nullopt}},
        .lookColors = std::vector<OptionalTexts>{{"#000000"}},
        .movement = Library::Movement{.effect = 0, .rate = 0.5, .size = 0.5},
        .groupLights = std::vector<std::vector<std::int64_t>>{{1, 2}},
        .venue = "Main",
        .buttonModes = std::map<std::string, std::string>{{"Strobe", "press"}},
    };
}

// Works on its own copy and returns it, so edits made in one call never reach the next. Edits that
// dereference an optional rely on base() having filled it.
Library changed(const std::function<void(Library&)>& change) {
    Library library = base();
    change(library);
    return library;
}

// The wording follows the direction of the edit. For looks, text to text is "renamed", text to
// empty "removed" and empty to text "added"; positions use "changed", "cleared" and "assigned".
// Numbers shown are one-based and a look bank spans 32 numbers, so bank index 1, slot 0 is 1 × 32
// + 0 + 1 = look 33. Losing a whole part differs by kind: movement and fixture groups become "not
// read", colours count as changed, and button modes give no item.
TEST(ChangeDescription, OnePhrasePerChange) {
    // std::function lets lambdas of different types share one array.
    const struct {
        const char* expected;
        std::function<void(Library&)> change;
    } cases[] = {
        {"Venue renamed", [](Library& l) { l.venue = "Main Stage"; }},
        {"Autoloop banks renamed", [](Library& l) { l.autoloopBanks[0] = "Opening"; }},
        {"Autoloop banks renamed", [](Library& l) { l.autoloopBanks.push_back("Chorus"); }},
        {"Static Look banks renamed", [](Library& l) { l.lookBanks = std::nullopt; }},
        {"Verse autoloop 3 renamed", [](Library& l) { l.autoloops[1][2] = "Drop"; }},
        {"Look 1 renamed", [](Library& l) { (*l.looks)[0][0] = "Hot"; }},
        {"Look 1 removed", [](Library& l) { (*l.looks)[0][0] = std::nullopt; }},
        {"Look 33 added", [](Library& l) { (*l.looks)[1][0] = "Green"; }},
        {"Color overrides changed", [](Library& l) { (*l.colorOverrides)[1] = "#0000FF"; }},
        {"Color overrides changed", [](Library& l) { l.colorOverrides = std::nullopt; }},
        {"Movement settings not read", [](Library& l) { l.movement = std::nullopt; }},
        {"Movement Effect: Square", [](Library& l) { l.movement->effect = 7; }},
        {"Movement Effect: #12", [](Library& l) { l.movement->effect = 12; }},
        {"Fixture groups not read", [](Library& l) { l.groupLights = std::nullopt; }},
        {"Fixture groups changed", [](Library& l) { (*l.groupLights)[0].push_back(15); }},
        {"MIDI Output Colors changed", [](Library& l) { l.autoloopColors = std::nullopt; }},
        {"MIDI Output Colors changed", [](Library& l) { (*l.lookColors)[0][0] = std::nullopt; }},
        {"Press/Toggle modes changed", [](Library& l) { (*l.buttonModes)["Strobe"] = "toggle"; }},
        {"Position 1 changed", [](Library& l) { (*l.positions)[0] = "Back"; }},
        {"Position 1 cleared", [](Library& l) { (*l.positions)[0] = std::nullopt; }},
        {"Position 3 assigned", [](Library& l) { (*l.positions)[2] = "Wide"; }},
        // Nothing reported: these fall back to the general phrase.
        {"names changed", [](Library& l) { l.project = "Other"; }},
        {"names changed", [](Library& l) { l.buttonModes = std::nullopt; }},
        {"names changed", [](Library& l) { l.autoloops[0].push_back("A4"); }},  // only one side has the slot
        {"names changed", [](Library& l) { l.positions->pop_back(); }},
        {"names changed", [](Library& l) { l.movement->rate = 1; }},
    };
    // Old is the untouched base and new has the one edit. The expected phrase is also printed on
    // failure, to tell the rows apart.
    for (const auto& c : cases) EXPECT_EQ(describeChange(base(), changed(c.change)), c.expected) << c.expected;

    // A bank without a name in the new library is labelled by its number.
    Library oneBankName = changed([](Library& l) { l.autoloopBanks.pop_back(); });
    // Both sides lack the second bank name, so the bank names themselves compare equal and the
    // autoloop rename is the only item. Index 1 has no name to show and becomes "Bank 2".
    EXPECT_EQ(describeChange(oneBankName, changed([](Library& l) {
                                 l.autoloopBanks.pop_back();
                                 l.autoloops[1][0] = "Drop";
                             })),
              "Bank 2 autoloop 1 renamed");
    // Canonically equivalent spellings are no change.
    EXPECT_EQ(describeChange(changed([](Library& l) { l.venue = "Café"; }),
                             changed([](Library& l) { l.venue = "Cafe\xCC\x81"; })),
              "names changed");
}

TEST(ChangeDescription, ThingsReadForTheFirstTime) {
    // Three parts start out unread. Each comparison below leaves some of them unread on the new
    // side too, so that just the part under test appears.
    Library before = base();
    before.movement = std::nullopt;
    before.groupLights = std::nullopt;
    before.autoloopColors = std::nullopt;
    EXPECT_EQ(describeChange(before, changed([](Library& l) {
                                 l.groupLights = std::nullopt;
                                 l.autoloopColors = std::nullopt;
                             })),
              "Movement settings read");
    EXPECT_EQ(describeChange(before, changed([](Library& l) {
                                 l.movement = std::nullopt;
                                 l.autoloopColors = std::nullopt;
                             })),
              "Fixture groups read");
    // Colours read for the first time, even with other look colours: no colour item.
    EXPECT_EQ(describeChange(before, changed([](Library& l) {
                                 // With movement and groups absent on both sides, only colours
                                 // differ: autoloop colours appear while look colours vanish. The
                                 // vanished ones would normally be reported, but not when the old
                                 // autoloop colours were unread.
                                 l.movement = std::nullopt;
                                 l.groupLights = std::nullopt;
                                 l.lookColors = std::nullopt;
                             })),
              "names changed");
    // Static looks read for the first time: nothing to compare, and the old ones were absent.
    Library noLooks = base();
    // Without old looks there are no slots to compare, so the result is one phrase for the whole
    // part instead of "Look 1 added" and so on.
    noLooks.looks = std::nullopt;
    EXPECT_EQ(describeChange(noLooks, base()), "static looks read");
    Library noVenue = base();
    noVenue.venue = std::nullopt;
    EXPECT_EQ(describeChange(noVenue, base()), "names changed");  // a venue appearing is no rename
}

TEST(ChangeDescription, VenueSwitchAndNoOldLibrary) {
    // Differs from base() in two reportable ways, the venue and Intro autoloop 1. The same pair
    // can therefore show both outcomes: the venue phrase alone when the switch flag is set, and a
    // count of 2 when it is not.
    const Library club = changed([](Library& l) {
        l.venue = "Club “X”";
        l.autoloops[0][0] = "New";
    });
    // Without an old library the flag makes no difference.
    EXPECT_EQ(describeChange(std::nullopt, club, true), "names read");
    EXPECT_EQ(describeChange(std::nullopt, club), "names read");
    EXPECT_EQ(describeChange(base(), club, true),
              "venue “"
              "Club “X”"
              "” selected");
    EXPECT_EQ(describeChange(base(), club, false), "2 names changed");
    // Switched to a venue that could not be named: the usual items, no venue item.
    EXPECT_EQ(describeChange(base(), changed([](Library& l) {
                                 l.venue = std::nullopt;
                                 l.autoloops[0][1] = "X";
                             }),
                             true),
              "Intro autoloop 2 renamed");
    // The old venue need not be known: the new name is enough for the switch phrase.
    EXPECT_EQ(describeChange(changed([](Library& l) { l.venue = std::nullopt; }), club, true),
              "venue “"
              "Club “X”"
              "” selected");
}

// A movement effect item is kept in words and the remaining items are counted after it, in
// singular or plural. Without one, several items collapse into a plain count.
TEST(ChangeDescription, ItemsAreJoined) {
    const auto renamedBanks = [](Library& l) { l.autoloopBanks[1] = "Chorus"; };
    const auto circleToScan = [](Library& l) { l.movement->effect = 1; };
    EXPECT_EQ(describeChange(base(), changed([&](Library& l) {
                                 renamedBanks(l);
                                 circleToScan(l);
                             })),
              "Movement Effect: Scan Horizontal, 1 other change");
    EXPECT_EQ(describeChange(base(), changed([&](Library& l) {
                                 renamedBanks(l);
                                 circleToScan(l);
                                 (*l.positions)[0] = "Back";
                             })),
              "Movement Effect: Scan Horizontal, 2 other changes");
    // One bank rename, two autoloop renames and position 2 being assigned make four. The assigned
    // position is counted under "names" as well.
    EXPECT_EQ(describeChange(base(), changed([&](Library& l) {
                                 renamedBanks(l);
                                 l.autoloops[0][0] = "X";
                                 l.autoloops[1][1] = "Y";
                                 (*l.positions)[1] = "Side";
                             })),
              "4 names changed");
}

// True means nothing outside rate and size differs, which includes two equal libraries. The effect
// is not one of these knobs.
TEST(ChangeDescription, OnlyMovementKnobs) {
    const Library faster = changed([](Library& l) {
        l.movement->rate = 0.7;
        l.movement->size = 0.1;
    });
    EXPECT_TRUE(onlyMovementKnobsChanged(base(), faster));
    EXPECT_TRUE(onlyMovementKnobsChanged(base(), base()));
    EXPECT_FALSE(onlyMovementKnobsChanged(std::nullopt, faster));
    // Rate and size differ here too, but the renamed autoloop alone is enough to make the answer
    // false.
    EXPECT_FALSE(onlyMovementKnobsChanged(faster, changed([](Library& l) { l.autoloops[0][0] = "X"; })));
    EXPECT_FALSE(onlyMovementKnobsChanged(base(), changed([](Library& l) { l.movement->effect = 3; })));
    // Movement present on just one side is more than a turned knob, whichever side lacks it.
    EXPECT_FALSE(onlyMovementKnobsChanged(changed([](Library& l) { l.movement = std::nullopt; }), base()));
    EXPECT_FALSE(onlyMovementKnobsChanged(base(), changed([](Library& l) { l.movement = std::nullopt; })));
}

}  // namespace
