/*
 * Pins the MIDI mapping list and the lookup functions around it to literal values. The list from
 * soundSwitchMappings() is sampled at the edges of its blocks, then scanned whole for repeated
 * addresses and controls. The pad functions take a bank and a slot counted from 0, while the
 * titles in the list count from 1. The remaining tests cover the raw values of the enumerations,
 * read through fromRawValue() and through JSON, which answer an unknown value differently.
 */
#include "mappings/MIDIMap.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>
#include <tuple>

namespace {

using Message = SoundSwitchMapping::Message;

struct Entry {
    int number;  // counted from 1
    Message message;
    int channel;
    const char* control;
    const char* title;
};

TEST(MIDIMap, MappingListAtItsBlockBoundaries) {
    const auto list = MIDIMap::soundSwitchMappings();
    // Stops the test on a wrong size, because the loop below indexes up to place 310 without a
    // check of its own.
    ASSERT_EQ(list.size(), 311u);
    // In the first two groups a bank takes 33 places: 32 slots, then its button. Autoloops bank 4
    // so starts at 3 * 33 + 1 = 100, and its last slot is number 131 with note 3 * 32 + 31 = 127.
    // An entry added or dropped inside a block shifts the edges after it.
    const Entry expected[] = {
        {1, Message::note(0), 15, "AutoLoopsPlayAutoloop0", "Autoloops bank 1 slot 1"},
        {33, Message::note(18), 16, "AutoLoopsPlayBank1", "Autoloops bank 1 button"},
        {34, Message::note(32), 15, "AutoLoopsPlayAutoloop32", "Autoloops bank 2 slot 1"},
        {131, Message::note(127), 15, "AutoLoopsPlayAutoloop127", "Autoloops bank 4 slot 32"},
        {132, Message::note(21), 16, "AutoLoopsPlayBank4", "Autoloops bank 4 button"},
        {133, Message::note(0), 14, "StaticOverride0", "Static Looks bank 1 slot 1"},
        {165, Message::note(22), 16, "StaticOverrideBank1", "Static Looks bank 1 button"},
        {264, Message::note(25), 16, "StaticOverrideBank4", "Static Looks bank 4 button"},
        {265, Message::note(0), 16, "ColourOverride0", "Color overrides 1"},
        {273, Message::note(8), 16, "ColourOverride8", "Color overrides 9"},
        {274, Message::note(9), 16, "PositionOverride0", "Position overrides 1"},
        {282, Message::note(17), 16, "PositionOverride8", "Position overrides 9"},
        {283, Message::note(68), 16, "StrobeOverride", "Strobe"},
        {289, Message::note(73), 16, "UVOverride", "UV"},
        {290, Message::note(83), 16, "PrevAutoLoop", "Prev loop"},
        {300, Message::note(119), 16, "CueBeat", "Cue beat"},
        {301, Message::cc(1), 16, "AutoLoopMasterIntensity", "Autoloop Intensity"},
        {306, Message::cc(6), 16, "GroupIntensityOverride4", "Group 4 Intensity"},
        {307, Message::cc(7), 16, "MovementOverrideRate", "Movement Rate"},
        {311, Message::cc(11), 16, "SmokeSelectOverride", "Smoke"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.number);
        const auto& m = list[static_cast<size_t>(e.number - 1)];
        EXPECT_EQ(m.message, e.message);
        EXPECT_EQ(m.channel, e.channel);
        EXPECT_EQ(m.control, e.control);
        EXPECT_EQ(m.title, e.title);
    }
}

TEST(MIDIMap, NoTwoMappingsShareAnAddressOrAControl) {
    // An address is kind, number and channel together. Note 0 alone is no duplicate: it occurs on
    // channels 14, 15 and 16 for three different controls.
    std::set<std::tuple<Message::Kind, int, int>> addresses;
    std::set<std::string> controls;
    for (const auto& m : MIDIMap::soundSwitchMappings()) {
        // insert() reports false in second when the set already holds the value, so a duplicate
        // fails here and is named by its control.
        EXPECT_TRUE(addresses.insert({m.message.kind, m.message.number, m.channel}).second) << m.control;
        EXPECT_TRUE(controls.insert(m.control).second) << m.control;
        EXPECT_GE(m.channel, 1);
        EXPECT_LE(m.channel, 16);
        EXPECT_LE(m.message.number, 127);
    }
    EXPECT_TRUE(MIDIMap::unnamedControls().empty());
}

TEST(MIDIMap, PadGroupNotesAndControls) {
    // The note is bank * 32 + slot for looks: 3 * 32 + 31 = 127, the highest MIDI note.
    EXPECT_EQ(note(PadGroup::look, 3, 31), 127);
    EXPECT_EQ(note(PadGroup::position, 0, 0), 9);
    EXPECT_EQ(soundSwitchControl(PadGroup::position, 0, 0), "PositionOverride0");
    // Control names number the slots across banks from 0, here 1 * 32 + 2 = 34, but bank buttons
    // from 1, so bank 0 below gives StaticOverrideBank1.
    EXPECT_EQ(soundSwitchControl(PadGroup::look, 1, 2), "StaticOverride34");
    EXPECT_EQ(bankNote(PadGroup::autoloop, 3), 21);
    EXPECT_EQ(soundSwitchBankControl(PadGroup::look, 0), "StaticOverrideBank1");
    for (int bank = 0; bank < 4; ++bank) {
        // Color and position pads have no bank button, so the lookup comes back empty for each of
        // the four banks.
        EXPECT_FALSE(bankNote(PadGroup::color, bank));
        EXPECT_FALSE(soundSwitchBankControl(PadGroup::color, bank));
        EXPECT_FALSE(bankNote(PadGroup::position, bank));
    }
    EXPECT_EQ(defaultMode(PadGroup::look), ButtonMode::toggle);
    EXPECT_EQ(defaultMode(PadGroup::position), std::nullopt);
    EXPECT_TRUE(usesHold(PadGroup::color));
    EXPECT_TRUE(holdIsMomentary(PadGroup::color));
    EXPECT_FALSE(holdIsMomentary(PadGroup::position));
    // Outside the layout the notes wrap instead of failing.
    EXPECT_NO_THROW(note(PadGroup::autoloop, 8, 0));
}

TEST(MIDIMap, RawValuesAreExactAndCaseSensitive) {
    EXPECT_EQ(fromRawValue<Effect>("strobe"), Effect::strobe);
    // No case folding and no nearest match: a raw value that differs in one letter's case gives
    // nullopt.
    EXPECT_EQ(fromRawValue<Effect>("Strobe"), std::nullopt);
    EXPECT_EQ(fromRawValue<EffectParam>(4), EffectParam::smoke);
    EXPECT_EQ(fromRawValue<EffectParam>(5), std::nullopt);
    EXPECT_EQ(fromRawValue<TriggerControl>("playAllBanks"), TriggerControl::playAllBanks);
    EXPECT_EQ(fromRawValue<ButtonMode>("toggle"), ButtonMode::toggle);
    // The group's raw value is not the spelling used in control names such as ColourOverride0.
    EXPECT_EQ(fromRawValue<PadGroup>("colour"), std::nullopt);
    EXPECT_EQ(holdKey(Effect::blackout), "effect-blackout");
    EXPECT_EQ(cc(EffectParam::movementRate), 7);
    EXPECT_EQ(systemImage(TriggerControl::sequential), std::nullopt);
    EXPECT_EQ(systemImage(TriggerControl::playPause), "playpause.fill");
}

TEST(MIDIMap, TextEnumerationsEncodeAsTheirRawValue) {
    // ordered_json keeps the keys as inserted, which the exact text below depends on; plain json
    // would sort them to effect, group, mode.
    const nlohmann::ordered_json encoded = {
        {"group", PadGroup::look}, {"mode", ButtonMode::press}, {"effect", Effect::uv}};
    EXPECT_EQ(encoded.dump(), R"({"group":"look","mode":"press","effect":"uv"})");
    EXPECT_EQ(encoded["effect"].get<Effect>(), Effect::uv);
    // Through JSON an unknown text throws, where fromRawValue() returns nullopt, so code that
    // reads enumerations from JSON has to handle the exception.
    EXPECT_THROW((void)nlohmann::json("Toggle").get<ButtonMode>(), std::invalid_argument);
}

}  // namespace
