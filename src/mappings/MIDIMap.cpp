/*
 * Answers what each pad, button and fader sends and which control it drives, then flattens the
 * answers into one list of mappings. Four constant tables hold the facts, and small accessors look
 * up a column by enum value or compute a number from it. soundSwitchMappings() goes through those
 * accessors, so the list agrees with what they report. Nothing here changes at run time, so calls
 * may come in any order. Each table must keep its rows in the order of the enumerators: a
 * misplaced row would silently give one control the note of another.
 */
#include "mappings/MIDIMap.h"

#include <cstddef>

namespace {

// One row per PadGroup. Notes and control numbers are computed from bankCount, slotCount and the
// offsets, so changing one of these shifts a whole range of notes or names.
struct PadGroupInfo {
    std::string_view displayName;
    int bankCount;
    int slotCount;
    int noteOffset;  // the note of slot 0 in bank 0
    int channelOffset;
    int firstBankNote;  // -1: no bank buttons
    std::string_view control;
    std::string_view bankControl;
    std::optional<ButtonMode> defaultMode;
    bool isPinnable;
    bool isExclusive;
    bool holdIsMomentary;
};

// Autoloops and looks each fill all 128 notes (4 banks of 32), so each needs a channel of its own,
// 15 and 14. The rest shares channel 16: colours on notes 0 to 8, positions on 9 to 17, the bank
// buttons on 18 to 21 and 22 to 25.
constexpr std::array<PadGroupInfo, 4> padGroups{{
    {"Autoloops", 4, 32, 0, 1, 18, "AutoLoopsPlayAutoloop", "AutoLoopsPlayBank", std::nullopt, true, false, false},
    {"Static Looks", 4, 32, 0, 2, 22, "StaticOverride", "StaticOverrideBank", ButtonMode::toggle, true, false, false},
    {"Color overrides", 1, 9, 0, 0, -1, "ColourOverride", "", ButtonMode::toggle, false, true, true},
    {"Position overrides", 1, 9, 9, 0, -1, "PositionOverride", "", std::nullopt, false, true, false},
}};

struct EffectInfo {
    std::uint8_t note;
    std::string_view title;
    std::string_view soundSwitchName;
    std::string_view control;
    ButtonMode defaultMode;
};

// These notes share channel 16 with the overrides, bank buttons and triggers. A new one must stay
// clear of 0 to 30 and of the higher notes in the triggers table.
constexpr std::array<EffectInfo, 7> effects{{
    {68, "Strobe", "Strobe", "StrobeOverride", ButtonMode::toggle},
    {72, "Movement", "Movement", "MovementOverride", ButtonMode::toggle},
    {69, "Hue", "HUE", "HueOverride", ButtonMode::toggle},
    {70, "Smoke", "Smoke", "SmokeOverride", ButtonMode::press},
    {71, "White", "White", "FullWhiteOverride", ButtonMode::press},
    {80, "Blackout", "Black Out", "BlackoutOverride", ButtonMode::toggle},
    {73, "UV", "UV", "UVOverride", ButtonMode::press},
}};

// Has no column for the controller number, because cc() derives it from the enumerator's raw
// value.
struct EffectParamInfo {
    std::string_view title;
    std::string_view soundSwitchName;
    std::string_view control;
    int defaultValue;
};

// The defaults are controller values, so they have to lie within 0 to 127.
constexpr std::array<EffectParamInfo, 5> effectParams{{
    {"Mov. rate", "Movement Rate", "MovementOverrideRate", 127},
    {"Mov. size", "Movement Size", "MovementOverrideLevel", 127},
    {"Strobe rate", "Strobe Rate", "StrobeOverrideRate", 64},
    {"Color", "Color", "ColourSelectOverride", 0},
    {"Smoke", "Smoke", "SmokeSelectOverride", 127},
}};

// The title is the short label that also goes into the mapping list; soundSwitchName is the longer
// or differently spelled name, as with "Prev loop" and "Previous Autoloop".
struct TriggerInfo {
    std::uint8_t note;
    std::string_view title;
    std::string_view soundSwitchName;
    std::string_view control;
    bool isSwitch;
    bool dependsOnBank;
    std::string_view systemImage;  // empty: none
};

constexpr std::array<TriggerInfo, 11> triggers{{
    {83, "Prev loop", "Previous Autoloop", "PrevAutoLoop", false, true, "backward.fill"},
    {82, "Next loop", "Next Autoloop", "NextAutoLoop", false, true, "forward.fill"},
    {26, "Sequential", "Sequential", "AutoLoopsPlayOrdered", false, true, ""},
    {27, "Random", "Random", "AutoLoopsPlayRandom", false, true, "shuffle"},
    {28, "All banks", "Play All Banks", "AutoLoopsPlayAll", true, false, ""},
    {29, "Repeat", "Repeat Autoloop", "RepeatAutoLoop", true, false, "repeat"},
    {30, "Autoloops only", "Override Scripted Tracks", "OverrideScriptedTracks", true, false, ""},
    {116, "Tap", "TapBPM", "TapBPM", false, false, ""},
    {117, "Link", "TapLink", "TapLink", true, false, "link"},
    {118, "Play / Pause", "Play / Pause", "PlayPause", false, false, "playpause.fill"},
    {119, "Cue beat", "CueBeat", "CueBeat", false, false, ""},
}};

// Uses the enumerator's value as the row index. at() throws std::out_of_range for a value past the
// table's end. The reference points into a constant table, so the string views the accessors
// return stay valid for the whole run.
template <typename Table, typename E>
const auto& info(const Table& table, E value) {
    return table.at(static_cast<std::size_t>(value));
}

std::string numbered(std::string_view name, int number) { return std::string(name) + std::to_string(number); }

}  // namespace

std::string_view displayName(PadGroup group) { return info(padGroups, group).displayName; }
int bankCount(PadGroup group) { return info(padGroups, group).bankCount; }
int slotCount(PadGroup group) { return info(padGroups, group).slotCount; }
int channelOffset(PadGroup group) { return info(padGroups, group).channelOffset; }
bool isPinnable(PadGroup group) { return info(padGroups, group).isPinnable; }
bool isExclusive(PadGroup group) { return info(padGroups, group).isExclusive; }
// Hold follows from exclusivity: colour and position overrides use it, autoloops and looks don't.
// Changing isExclusive in the table changes both.
bool usesHold(PadGroup group) { return isExclusive(group); }
bool holdIsMomentary(PadGroup group) { return info(padGroups, group).holdIsMomentary; }
std::optional<ButtonMode> defaultMode(PadGroup group) { return info(padGroups, group).defaultMode; }

// Numbers the slots through all banks: look bank 2, slot 5 is 0 + 2 * 32 + 5 = 69, and position
// slot 4 is 9 + 0 + 4 = 13. Nothing is checked: autoloop bank 4 would give 128, which is no MIDI
// note.
std::uint8_t note(PadGroup group, int bank, int slot) {
    const auto& g = info(padGroups, group);
    return static_cast<std::uint8_t>(g.noteOffset + bank * g.slotCount + slot);
}

// The negative marker has to be tested before the sum, or colour bank 0 would come out as note
// 255. Look bank 3 gives 22 + 3 = 25.
std::optional<std::uint8_t> bankNote(PadGroup group, int bank) {
    const auto& g = info(padGroups, group);
    if (g.firstBankNote < 0) return std::nullopt;
    return static_cast<std::uint8_t>(g.firstBankNote + bank);
}

// Leaves out noteOffset, since control numbers start at 0 in every group: position slot 0 sends
// note 9 but drives "PositionOverride0".
std::string soundSwitchControl(PadGroup group, int bank, int slot) {
    const auto& g = info(padGroups, group);
    return numbered(g.control, bank * g.slotCount + slot);
}

// Bank controls count from 1, unlike the slot controls: look bank 0 drives "StaticOverrideBank1".
std::optional<std::string> soundSwitchBankControl(PadGroup group, int bank) {
    const auto& g = info(padGroups, group);
    if (g.bankControl.empty()) return std::nullopt;
    return numbered(g.bankControl, bank + 1);
}

std::string_view id(Effect effect) { return rawValue(effect); }
std::uint8_t note(Effect effect) { return info(effects, effect).note; }
std::string_view title(Effect effect) { return info(effects, effect).title; }
std::string_view soundSwitchName(Effect effect) { return info(effects, effect).soundSwitchName; }
std::string_view soundSwitchControl(Effect effect) { return info(effects, effect).control; }
ButtonMode defaultMode(Effect effect) { return info(effects, effect).defaultMode; }
std::string holdKey(Effect effect) { return "effect-" + std::string(rawValue(effect)); }

int id(EffectParam param) { return rawValue(param); }
// Raw values 0 to 4 become controllers 7 to 11, directly after the six faders on 1 to 6. Another
// fader on 7 would collide with the movement rate.
std::uint8_t cc(EffectParam param) { return static_cast<std::uint8_t>(rawValue(param) + 7); }
std::string_view title(EffectParam param) { return info(effectParams, param).title; }
std::string_view soundSwitchName(EffectParam param) { return info(effectParams, param).soundSwitchName; }
// Every row has a control, so the result always holds a value, and soundSwitchMappings()
// dereferences it without a test.
std::optional<std::string_view> soundSwitchControl(EffectParam param) { return info(effectParams, param).control; }
int defaultValue(EffectParam param) { return info(effectParams, param).defaultValue; }

std::string_view id(TriggerControl trigger) { return rawValue(trigger); }
std::uint8_t note(TriggerControl trigger) { return info(triggers, trigger).note; }
std::string_view title(TriggerControl trigger) { return info(triggers, trigger).title; }
std::string_view soundSwitchName(TriggerControl trigger) { return info(triggers, trigger).soundSwitchName; }
std::string_view soundSwitchControl(TriggerControl trigger) { return info(triggers, trigger).control; }
bool isSwitch(TriggerControl trigger) { return info(triggers, trigger).isSwitch; }
bool dependsOnBank(TriggerControl trigger) { return info(triggers, trigger).dependsOnBank; }

std::optional<std::string_view> systemImage(TriggerControl trigger) {
    const auto image = info(triggers, trigger).systemImage;
    if (image.empty()) return std::nullopt;
    return image;
}

namespace MIDIMap {

std::vector<std::string> unnamedControls() { return {}; }

std::vector<SoundSwitchMapping> soundSwitchMappings() {
    using Message = SoundSwitchMapping::Message;
    std::vector<SoundSwitchMapping> list;
    // 2 * 4 * (32 + 1) pads and bank buttons, 18 overrides, 7 effects, 11 triggers, 6 faders and 5
    // parameters make 311. A wrong figure would affect only allocation, not the list.
    list.reserve(311);

    // Only groups with bank buttons may be listed here, because the loop dereferences bankNote()
    // and soundSwitchBankControl() unchecked.
    for (const PadGroup group : {PadGroup::autoloop, PadGroup::look}) {
        const std::string name(displayName(group));
        for (int bank = 0; bank < bankCount(group); ++bank) {
            const std::string bankTitle = name + " bank " + std::to_string(bank + 1);
            for (int slot = 0; slot < slotCount(group); ++slot) {
                list.push_back({Message::note(note(group, bank, slot)), baseChannel - channelOffset(group),
                                soundSwitchControl(group, bank, slot),
                                bankTitle + " slot " + std::to_string(slot + 1)});
            }
            // Each bank's button follows its 32 pads and sends on channel 16, not on the pads' own
            // channel, where all 128 notes are taken.
            list.push_back({Message::note(*bankNote(group, bank)), baseChannel, *soundSwitchBankControl(group, bank),
                            bankTitle + " button"});
        }
    }
    // These groups have a single bank, so bank 0 is passed and the title names only the slot.
    for (const PadGroup group : {PadGroup::color, PadGroup::position}) {
        for (int slot = 0; slot < slotCount(group); ++slot) {
            list.push_back({Message::note(note(group, 0, slot)), baseChannel, soundSwitchControl(group, 0, slot),
                            std::string(displayName(group)) + " " + std::to_string(slot + 1)});
        }
    }
    for (const Effect effect : allCases<Effect>()) {
        list.push_back({Message::note(note(effect)), baseChannel, std::string(soundSwitchControl(effect)),
                        std::string(title(effect))});
    }
    for (const TriggerControl trigger : allCases<TriggerControl>()) {
        list.push_back({Message::note(note(trigger)), baseChannel, std::string(soundSwitchControl(trigger)),
                        std::string(title(trigger))});
    }
    // Controller 1 and note 1 can share channel 16, because a message is told apart by its kind as
    // well as its number.
    for (std::size_t k = 0; k < faderCCs.size(); ++k) {
        list.push_back({Message::cc(faderCCs[k]), baseChannel, std::string(faderSoundSwitchControls[k]),
                        std::string(faderSoundSwitchNames[k])});
    }
    // Takes the full name, such as "Movement Rate", where effects and triggers use their short
    // title.
    for (const EffectParam param : allCases<EffectParam>()) {
        list.push_back({Message::cc(cc(param)), baseChannel, std::string(*soundSwitchControl(param)),
                        std::string(soundSwitchName(param))});
    }
    return list;
}

}  // namespace MIDIMap
