#pragma once

#include "mappings/RawValue.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Ostrel Pad's MIDI layout: what every pad, button and fader sends, and which
// SoundSwitch control it drives. Everything here is constant. Control names
// are given without SoundSwitch's "SoundSwitch.Controls." prefix.

// How a button acts in SoundSwitch.
enum class ButtonMode { press, toggle };

template <>
struct RawValues<ButtonMode> {
    static constexpr std::array cases{ButtonMode::press, ButtonMode::toggle};
    static constexpr std::array<std::string_view, 2> raws{"press", "toggle"};
};
OSTREL_RAW_VALUE_JSON(ButtonMode)

// The four pad groups. Bank and slot are 0-based; the functions taking them are
// meant for bank < bankCount and slot < slotCount (outside, notes wrap to 8 bits).
enum class PadGroup { autoloop, look, color, position };

template <>
struct RawValues<PadGroup> {
    static constexpr std::array cases{PadGroup::autoloop, PadGroup::look, PadGroup::color, PadGroup::position};
    static constexpr std::array<std::string_view, 4> raws{"autoloop", "look", "color", "position"};
};
OSTREL_RAW_VALUE_JSON(PadGroup)

std::string_view displayName(PadGroup group);
int bankCount(PadGroup group);
int slotCount(PadGroup group);
std::uint8_t note(PadGroup group, int bank, int slot);
// The pads' MIDI channel is MIDIMap::baseChannel minus this.
int channelOffset(PadGroup group);
// The bank buttons exist only for autoloops and looks; they send on channel 16.
std::optional<std::uint8_t> bankNote(PadGroup group, int bank);
bool isPinnable(PadGroup group);
bool isExclusive(PadGroup group);
bool usesHold(PadGroup group);
bool holdIsMomentary(PadGroup group);
std::optional<ButtonMode> defaultMode(PadGroup group);
std::string soundSwitchControl(PadGroup group, int bank, int slot);
std::optional<std::string> soundSwitchBankControl(PadGroup group, int bank);

// The seven effect buttons; notes on channel 16.
enum class Effect { strobe, movement, hue, smoke, white, blackout, uv };

template <>
struct RawValues<Effect> {
    static constexpr std::array cases{Effect::strobe, Effect::movement, Effect::hue, Effect::smoke,
                                      Effect::white,  Effect::blackout, Effect::uv};
    static constexpr std::array<std::string_view, 7> raws{"strobe", "movement", "hue", "smoke",
                                                          "white",  "blackout", "uv"};
};
OSTREL_RAW_VALUE_JSON(Effect)

std::string_view id(Effect effect);
std::uint8_t note(Effect effect);
std::string_view title(Effect effect);
std::string_view soundSwitchName(Effect effect);
std::string_view soundSwitchControl(Effect effect);
ButtonMode defaultMode(Effect effect);
std::string holdKey(Effect effect);

// The five effect-parameter faders; control changes on channel 16.
enum class EffectParam { movementRate, movementSize, strobeRate, color, smoke };

template <>
struct RawValues<EffectParam> {
    static constexpr std::array cases{EffectParam::movementRate, EffectParam::movementSize, EffectParam::strobeRate,
                                      EffectParam::color, EffectParam::smoke};
    static constexpr std::array<int, 5> raws{0, 1, 2, 3, 4};
};

int id(EffectParam param);
std::uint8_t cc(EffectParam param);
std::string_view title(EffectParam param);
std::string_view soundSwitchName(EffectParam param);
std::optional<std::string_view> soundSwitchControl(EffectParam param);
int defaultValue(EffectParam param);

// The eleven autoloop trigger buttons; notes on channel 16.
enum class TriggerControl {
    previous,
    next,
    sequential,
    random,
    playAllBanks,
    repeatAutoloop,
    autoloopsOnly,
    tapBPM,
    link,
    playPause,
    cueBeat
};

template <>
struct RawValues<TriggerControl> {
    static constexpr std::array cases{
        TriggerControl::previous,      TriggerControl::next,         TriggerControl::sequential,
        TriggerControl::random,        TriggerControl::playAllBanks, TriggerControl::repeatAutoloop,
        TriggerControl::autoloopsOnly, TriggerControl::tapBPM,       TriggerControl::link,
        TriggerControl::playPause,     TriggerControl::cueBeat};
    static constexpr std::array<std::string_view, 11> raws{"previous",     "next",           "sequential",    "random",
                                                           "playAllBanks", "repeatAutoloop", "autoloopsOnly", "tapBPM",
                                                           "link",         "playPause",      "cueBeat"};
};

std::string_view id(TriggerControl trigger);
std::uint8_t note(TriggerControl trigger);
std::string_view title(TriggerControl trigger);
std::string_view soundSwitchName(TriggerControl trigger);
std::string_view soundSwitchControl(TriggerControl trigger);
bool isSwitch(TriggerControl trigger);
bool dependsOnBank(TriggerControl trigger);
std::optional<std::string_view> systemImage(TriggerControl trigger);

// One mapping from a controller message to a SoundSwitch control.
struct SoundSwitchMapping {
    struct Message {
        enum class Kind { note, cc };
        Kind kind = Kind::note;
        std::uint8_t number = 0;

        static Message note(std::uint8_t number) { return {Kind::note, number}; }
        static Message cc(std::uint8_t number) { return {Kind::cc, number}; }
        bool operator==(const Message&) const = default;
    };

    Message message;
    int channel = 0;      // 1-16
    std::string control;  // without the "SoundSwitch.Controls." prefix
    std::string title;    // a description of the controller element; not unique
};

namespace MIDIMap {

// The name of Ostrel Pad's MIDI device on this computer.
inline constexpr std::string_view deviceName = "Ostrel Pad";
inline constexpr int baseChannel = 16;
// Index of the first of the four group faders in the fader lists.
inline constexpr int firstGroupFader = 2;

// The six faders, in parallel: fader k sends control change faderCCs[k] on
// channel 16 and drives faderSoundSwitchControls[k].
inline constexpr std::array<std::string_view, 6> faderTitles{"Autoloops", "Scripted", "Group 1",
                                                             "Group 2",   "Group 3",  "Group 4"};
inline constexpr std::array<std::string_view, 6> faderSoundSwitchNames{"Autoloop Intensity", "Scripted Track Intensity",
                                                                       "Group 1 Intensity",  "Group 2 Intensity",
                                                                       "Group 3 Intensity",  "Group 4 Intensity"};
inline constexpr std::array<std::uint8_t, 6> faderCCs{1, 2, 3, 4, 5, 6};
inline constexpr std::array<std::string_view, 6> faderSoundSwitchControls{
    "AutoLoopMasterIntensity", "ScriptMasterIntensity",   "GroupIntensityOverride1",
    "GroupIntensityOverride2", "GroupIntensityOverride3", "GroupIntensityOverride4"};

// Controls of ours that SoundSwitch has no name for; none at present.
std::vector<std::string> unnamedControls();

// The 311 mappings the installer writes, in their fixed order: autoloop pads
// and bank buttons, look pads and bank buttons, colour and position overrides,
// effects, triggers, faders, effect parameters. No two share a message on one
// channel, and no two share a control.
std::vector<SoundSwitchMapping> soundSwitchMappings();

}  // namespace MIDIMap
