/*
 * Turns the differences between two library reads into one short phrase. describeChange() first
 * answers the cases that need no list, a missing old library and a newly selected venue; otherwise
 * it and its helpers append one item per difference to a shared vector, which joined() reduces to
 * a single phrase. A changed movement rate or size adds no item, so onlyMovementKnobsChanged() has
 * to be asked before describeChange(). Lists are compared only as far as both sides reach.
 */
#include "sync/ChangeDescription.h"

#include "sync/SameValue.h"

#include <algorithm>
#include <cstdint>
#include <vector>

using SameValue::same;

namespace ChangeDescription {

namespace {

using OptionalTexts = SoundSwitchLibrary::OptionalTexts;

// movementItems() writes this prefix and joined() finds the effect's item by it, so both must use
// the same text.
constexpr std::string_view movementEffectPrefix = "Movement Effect: ";

// For slots that may be empty on either side: renamed, removed or added.
void compareSlot(const std::optional<std::string>& before, const std::optional<std::string>& after,
                 const std::string& subject, std::string_view changed, std::string_view cleared,
                 std::string_view filled, std::vector<std::string>& items) {
    // Two empty slots add nothing. With the subject "Look 33", a text before and none after gives
    // "Look 33 removed".
    if (before && after) {
        if (!same(*before, *after)) items.push_back(subject + " " + std::string(changed));
    } else if (before) {
        items.push_back(subject + " " + std::string(cleared));
    } else if (after) {
        items.push_back(subject + " " + std::string(filled));
    }
}

void autoloopItems(const SoundSwitchLibrary& from, const SoundSwitchLibrary& to, std::vector<std::string>& items) {
    const std::size_t banks = std::min(from.autoloops.size(), to.autoloops.size());
    for (std::size_t b = 0; b < banks; ++b) {
        const auto& before = from.autoloops[b];
        const auto& after = to.autoloops[b];
        // The label is the bank's new name, so a bank renamed in the same read appears under the
        // name it has now. A second bank without a name becomes "Bank 2".
        const std::string label = b < to.autoloopBanks.size() ? to.autoloopBanks[b] : "Bank " + std::to_string(b + 1);
        const std::size_t slots = std::min(before.size(), after.size());
        for (std::size_t s = 0; s < slots; ++s) {
            if (!same(before[s], after[s])) items.push_back(label + " autoloop " + std::to_string(s + 1) + " renamed");
        }
    }
}

void lookItems(const SoundSwitchLibrary& from, const SoundSwitchLibrary& to, std::vector<std::string>& items) {
    // A named constant of the same type lets the conditionals below yield references instead of
    // copying the banks. Looks missing on either side count as no banks, so a first read does not
    // list each look as added.
    static const std::vector<OptionalTexts> none;
    const auto& before = from.looks ? *from.looks : none;
    const auto& after = to.looks ? *to.looks : none;
    const std::size_t banks = std::min(before.size(), after.size());
    for (std::size_t b = 0; b < banks; ++b) {
        const std::size_t slots = std::min(before[b].size(), after[b].size());
        for (std::size_t s = 0; s < slots; ++s) {
            // Looks are numbered as if every bank had 32 slots, as SoundSwitch shows them.
            const std::string look = "Look " + std::to_string(b * 32 + s + 1);
            // The first slot of the second bank (b = 1, s = 0) is Look 33, even if the first bank
            // holds fewer slots.
            compareSlot(before[b][s], after[b][s], look, "renamed", "removed", "added", items);
        }
    }
}

void movementItems(const SoundSwitchLibrary& from, const SoundSwitchLibrary& to, std::vector<std::string>& items) {
    if (!from.movement && to.movement) {
        items.emplace_back("Movement settings read");
    } else if (from.movement && !to.movement) {
        items.emplace_back("Movement settings not read");
    } else if (from.movement && to.movement && from.movement->effect != to.movement->effect) {
        // An effect number without a known name is shown as the number, such as "Movement Effect:
        // #12".
        const auto name = to.movement->effectName();
        items.push_back(std::string(movementEffectPrefix) +
                        (name ? std::string(*name) : "#" + std::to_string(to.movement->effect)));
    }
}

// As with the looks, a position list missing on either side gives no items; "assigned" and
// "cleared" are for single slots within two lists that were both read.
void positionItems(const SoundSwitchLibrary& from, const SoundSwitchLibrary& to, std::vector<std::string>& items) {
    static const OptionalTexts none;
    const auto& before = from.positions ? *from.positions : none;
    const auto& after = to.positions ? *to.positions : none;
    const std::size_t count = std::min(before.size(), after.size());
    for (std::size_t i = 0; i < count; ++i) {
        compareSlot(before[i], after[i], "Position " + std::to_string(i + 1), "changed", "cleared", "assigned", items);
    }
}

std::string joined(const std::vector<std::string>& items, const SoundSwitchLibrary& from) {
    // No items means that the libraries differ in something that has no item of its own. If the
    // old one had no looks, the change is put down to their arrival.
    if (items.empty()) return from.looks ? "names changed" : "static looks read";
    if (items.size() == 1) return items.front();
    // The effect is named wherever it stands in the list, and the rest is counted: three items
    // with the effect among them give its text followed by ", 2 other changes". At least two items
    // are left here, so `others` is never zero.
    const auto effect = std::find_if(items.begin(), items.end(),
                                     [](const std::string& item) { return item.starts_with(movementEffectPrefix); });
    const std::size_t others = items.size() - 1;
    if (effect != items.end()) {
        return *effect + ", " + std::to_string(others) + " other change" + (others == 1 ? "" : "s");
    }
    return std::to_string(items.size()) + " names changed";
}

}  // namespace

bool onlyMovementKnobsChanged(const std::optional<SoundSwitchLibrary>& from, const SoundSwitchLibrary& to) {
    // Both sides need movement settings, as they are dereferenced below. A different effect ends
    // the test before the library is copied.
    if (!from || !from->movement || !to.movement || from->movement->effect != to.movement->effect) return false;
    // Gives a copy of the old library the new rate and size and compares the whole, so a
    // difference anywhere else makes the result false. Two equal libraries would give true, which
    // is why the caller compares them first.
    SoundSwitchLibrary turned = *from;
    turned.movement->rate = to.movement->rate;
    turned.movement->size = to.movement->size;
    return turned == to;
}

std::string describeChange(const std::optional<SoundSwitchLibrary>& from, const SoundSwitchLibrary& to,
                           bool venueSwitched) {
    if (!from) return "names read";
    // After a switch the slots belong to two different venues, so the selection is reported alone
    // and not their differences. If the new venue has no name, or the same one as before, the list
    // below is used.
    if (venueSwitched && to.venue && !same(from->venue, to.venue)) {
        return "venue “" + *to.venue + "” selected";
    }

    std::vector<std::string> items;
    // Without a switch, a different name means that the same venue was renamed; a name missing on
    // either side is no rename.
    if (!venueSwitched && from->venue && to.venue && !same(*from->venue, *to.venue)) {
        items.emplace_back("Venue renamed");
    }
    if (!same(from->autoloopBanks, to.autoloopBanks)) items.emplace_back("Autoloop banks renamed");
    // Testing only the old side means that banks read for the first time add no item, while banks
    // that are gone do. The color overrides below follow the same rule.
    if (from->lookBanks && !same(from->lookBanks, to.lookBanks)) items.emplace_back("Static Look banks renamed");
    autoloopItems(*from, to, items);
    lookItems(*from, to, items);
    if (from->colorOverrides && !same(from->colorOverrides, to.colorOverrides)) {
        items.emplace_back("Color overrides changed");
    }
    movementItems(*from, to, items);
    if (!from->groupLights && to.groupLights) {
        items.emplace_back("Fixture groups read");
    } else if (from->groupLights && !to.groupLights) {
        items.emplace_back("Fixture groups not read");
    } else if (from->groupLights && to.groupLights && !same(from->groupLights, to.groupLights)) {
        items.emplace_back("Fixture groups changed");
    }
    // The old autoloop colors stand guard for both color lists, and a change in either or both
    // gives one item.
    if (from->autoloopColors &&
        (!same(from->autoloopColors, to.autoloopColors) || !same(from->lookColors, to.lookColors))) {
        items.emplace_back("MIDI Output Colors changed");
    }
    // Needs the modes on both sides: their first read or their loss adds no item.
    if (from->buttonModes && to.buttonModes && !same(*from->buttonModes, *to.buttonModes)) {
        items.emplace_back("Press/Toggle modes changed");
    }
    positionItems(*from, to, items);
    return joined(items, *from);
}

}  // namespace ChangeDescription
