/*
 * Writes a library as one compact JSON line, reads it back, and words the contents of fixture
 * groups. Decoding goes from decode() through fromJson(), where the first value that does not fit
 * makes the whole result none. Both group texts start from categories(), which counts the category
 * codes of one group and sorts them, so caption and description agree on the order. Category names
 * come from one table that is indexed by the enum's declaration order, not by the codes in the
 * files.
 */
#include "sync/Library.h"

#include "platform/Text.h"
#include "sync/BridgeLine.h"
#include "sync/JsonLine.h"
#include "sync/SameValue.h"

#include <algorithm>

using JsonLine::Json;
using SameValue::same;

namespace {

// The title serves the full description, the two lines the short caption. The views point to
// string literals, so they stay valid for the whole run.
struct CategoryNames {
    std::string_view title;
    std::string_view firstLine;
    std::string_view secondLine;  // empty for a one-line caption
};

// In declaration order.
constexpr std::array<CategoryNames, 13> categoryNames{{
    {"Default", "Default", ""},
    {"Wash (Primary)", "Wash", "Primary"},
    {"Wash (Secondary)", "Wash", "Secondary"},
    {"Wash (Tertiary)", "Wash", "Tertiary"},
    {"Spot (Primary)", "Spot", "Primary"},
    {"Spot (Secondary)", "Spot", "Secondary"},
    {"Spot (Tertiary)", "Spot", "Tertiary"},
    {"Strobe/Blinder", "Strobe", "Blinder"},
    {"Multi Cell (Primary)", "Multi Cell", "Primary"},
    {"Multi Cell (Secondary)", "Multi Cell", "Secondary"},
    {"Mover (Primary)", "Mover", "Primary"},
    {"Mover (Secondary)", "Mover", "Secondary"},
    {"Mover (Tertiary)", "Mover", "Tertiary"},
}};
// Catches a category added without its row. Only the number of rows is compared: rows in the wrong
// order would compile and give wrong names.
static_assert(categoryNames.size() == allCases<LightCategory>().size());

// Position in the display order, which is the order of declaration.
std::size_t displayIndex(LightCategory category) { return static_cast<std::size_t>(category); }

// The index is not checked, so the category must be a declared one. Stored codes must first go
// through fromRawValue: moverPrimary has code 5 but row 10.
const CategoryNames& namesOf(LightCategory category) { return categoryNames[displayIndex(category)]; }

// Absent texts inside the inner lists are written as null, so each text keeps its index in both
// dimensions.
Json optionalTextListsJson(const std::vector<SoundSwitchLibrary::OptionalTexts>& lists) {
    Json out = Json::array();
    for (const auto& list : lists) out.push_back(JsonLine::optionalTextsJson(list));
    return out;
}

std::vector<SoundSwitchLibrary::OptionalTexts> optionalTextLists(const Json& value) {
    return JsonLine::list<SoundSwitchLibrary::OptionalTexts>(value, JsonLine::optionalTexts);
}

// Throws when a key is missing or of the wrong type. The effect number is not limited to the known
// names: 12 is kept, and effectName() then gives none.
SoundSwitchLibrary::Movement movementFromJson(const Json& value) {
    using namespace JsonLine;
    const Json& json = object(value);
    return SoundSwitchLibrary::Movement{
        .effect = integer(required(json, "effect")),
        .rate = floating(required(json, "rate")),
        .size = floating(required(json, "size")),
    };
}

// Keys are normalized here because text() sees only the values. Two keys that become equal in NFC
// share one entry, and the later one wins.
std::map<std::string, std::string> modesFromJson(const Json& value) {
    std::map<std::string, std::string> modes;
    for (const auto& [control, mode] : JsonLine::object(value).items())
        modes[Platform::Text::nfc(control)] = JsonLine::text(mode);
    return modes;
}

}  // namespace

// ---- LightCategory

std::string_view title(LightCategory category) { return namesOf(category).title; }

std::vector<std::string_view> captionLines(LightCategory category) {
    const CategoryNames& names = namesOf(category);
    // A one-line caption gives a list of one, never an empty second line.
    if (names.secondLine.empty()) return {names.firstLine};
    return {names.firstLine, names.secondLine};
}

// ---- Movement and GroupCategory

const std::array<std::string_view, 10> SoundSwitchLibrary::Movement::effectNames = {
    "Circle",
    "Scan Horizontal",
    "Scan Vertical",
    "Oval Horizontal",
    "Oval Vertical",
    "Figure 8 Horizontal",
    "Figure 8 Vertical",
    "Square",
    "Triple 8 Horizontal",
    "Triple 8 Vertical",
};

std::optional<std::string_view> SoundSwitchLibrary::Movement::effectName() const {
    // The range is tested while the number is still signed, so -1 and 10 both give none before the
    // cast to an index.
    if (effect < 0 || effect >= static_cast<std::int64_t>(effectNames.size())) return std::nullopt;
    return effectNames[static_cast<std::size_t>(effect)];
}

// The :: is needed: inside the member, plain title would find the member itself and not the
// function for a LightCategory.
std::string_view SoundSwitchLibrary::GroupCategory::title() const {
    return category ? ::title(*category) : std::string_view("Other");
}

std::vector<std::string_view> SoundSwitchLibrary::GroupCategory::captionLines() const {
    if (!category) return {"Other"};
    return ::captionLines(*category);
}

// ---- encoding and decoding

std::string SoundSwitchLibrary::encodedLine() const {
    // The ordered JSON type keeps keys in the order of insertion, so the order of these
    // assignments is the order in the line.
    Json out = Json::object();
    out["version"] = version;
    out["project"] = project;
    out["autoloopBanks"] = autoloopBanks;
    out["autoloops"] = autoloops;
    // An absent field leaves its key out, while a present but empty list is still written as [].
    // The reader therefore can tell "could not be read" from "has none".
    if (looks) out["looks"] = optionalTextListsJson(*looks);
    if (lookBanks) out["lookBanks"] = *lookBanks;
    if (colorOverrides) out["colorOverrides"] = *colorOverrides;
    if (positions) out["positions"] = JsonLine::optionalTextsJson(*positions);
    if (autoloopColors) out["autoloopColors"] = optionalTextListsJson(*autoloopColors);
    if (lookColors) out["lookColors"] = optionalTextListsJson(*lookColors);
    if (movement) {
        Json json = Json::object();
        json["effect"] = movement->effect;
        json["rate"] = JsonLine::numberJson(movement->rate);
        json["size"] = JsonLine::numberJson(movement->size);
        out["movement"] = std::move(json);
    }
    if (groupLights) out["groupLights"] = *groupLights;
    if (venue) out["venue"] = *venue;
    if (buttonModes) {
        Json json = Json::object();
        // The map is sorted by control name, so equal modes give the same text.
        for (const auto& [control, mode] : *buttonModes) json[control] = mode;
        out["buttonModes"] = std::move(json);
    }
    return JsonLine::line(out);
}

std::optional<SoundSwitchLibrary> SoundSwitchLibrary::decode(std::string_view line) {
    const auto value = JsonLine::parse(line);
    if (!value) return std::nullopt;
    return fromJson(*value);
}

std::optional<SoundSwitchLibrary> SoundSwitchLibrary::fromJson(const Json& parsed) {
    // Exceptions from the readers in this lambda are caught by decodeValue(). The library is local
    // to it, so a half-filled one never gets out.
    return JsonLine::decodeValue<SoundSwitchLibrary>(parsed, [](const Json& json) {
        using namespace JsonLine;
        // Unlike optionalTextLists(), the result has no room for absent elements.
        const auto textLists = [](const Json& value) {
            return list<std::vector<std::string>>(value, [](const Json& element) { return texts(element); });
        };
        // Codes are not checked against LightCategory; unknown ones are kept for categories() to
        // count.
        const auto integerLists = [](const Json& value) {
            return list<std::vector<std::int64_t>>(
                value, [](const Json& element) { return list<std::int64_t>(element, integer); });
        };

        SoundSwitchLibrary library;
        // Any integer is accepted as the version; nothing here compares it with currentVersion.
        library.version = integer(required(json, "version"));
        library.project = text(required(json, "project"));
        library.autoloopBanks = texts(required(json, "autoloopBanks"));
        library.autoloops = textLists(required(json, "autoloops"));
        // From here on a missing or null key gives an absent field. A key that is present with a
        // wrong value still rejects the whole message, not just that field.
        library.looks = optionalField(json, "looks", optionalTextLists);
        library.lookBanks = optionalField(json, "lookBanks", texts);
        library.colorOverrides = optionalField(json, "colorOverrides", texts);
        library.positions = optionalField(json, "positions", optionalTexts);
        library.autoloopColors = optionalField(json, "autoloopColors", optionalTextLists);
        library.lookColors = optionalField(json, "lookColors", optionalTextLists);
        library.movement = optionalField(json, "movement", movementFromJson);
        library.groupLights = optionalField(json, "groupLights", integerLists);
        library.venue = optionalField(json, "venue", text);
        library.buttonModes = optionalField(json, "buttonModes", modesFromJson);
        return library;
    });
}

// Names every field of the library. A new field must be added here as well as in encodedLine() and
// fromJson(), or changes to it go unnoticed.
bool operator==(const SoundSwitchLibrary& a, const SoundSwitchLibrary& b) {
    return a.version == b.version && same(a.project, b.project) && same(a.autoloopBanks, b.autoloopBanks) &&
           same(a.autoloops, b.autoloops) && same(a.looks, b.looks) && same(a.lookBanks, b.lookBanks) &&
           same(a.colorOverrides, b.colorOverrides) && same(a.positions, b.positions) &&
           same(a.autoloopColors, b.autoloopColors) && same(a.lookColors, b.lookColors) &&
           same(a.movement, b.movement) && same(a.groupLights, b.groupLights) && same(a.venue, b.venue) &&
           same(a.buttonModes, b.buttonModes);
}

// ---- fixture groups

std::optional<std::vector<SoundSwitchLibrary::GroupCategory>> SoundSwitchLibrary::categories(
    std::int64_t inGroup) const {
    // None means that there is no such group; a group without lights passes this test and gives an
    // empty list.
    if (!groupLights || inGroup < 0 || static_cast<std::uint64_t>(inGroup) >= groupLights->size()) {
        return std::nullopt;
    }
    // Codes 5, 2, 2, 99 become 2:2, 5:1, 99:1, and after the sort Wash (Primary) with 2 lights,
    // Mover (Primary) with 1, and "Other" with 1.
    std::map<std::int64_t, std::int64_t> counts;
    for (std::int64_t code : (*groupLights)[static_cast<std::size_t>(inGroup)]) ++counts[code];

    std::vector<GroupCategory> result;
    // Each unknown code keeps its own entry without a category; they are not added together.
    for (const auto& [code, lights] : counts) result.push_back({fromRawValue<LightCategory>(code), lights});
    // Codes are distinct, and the map hands them over in ascending order, so a
    // stable sort leaves unknown codes of equal count in ascending order.
    std::stable_sort(result.begin(), result.end(), [](const GroupCategory& a, const GroupCategory& b) {
        if (a.lights != b.lights) return a.lights > b.lights;
        // Equal counts follow the display order: with one light each, code 8 (Spot) comes before
        // code 5 (Mover).
        if (a.category && b.category) return displayIndex(*a.category) < displayIndex(*b.category);
        // Known categories come before unknown ones. Two unknown ones compare as equal, which
        // leaves their order to the stable sort.
        return a.category.has_value() && !b.category.has_value();
    });
    return result;
}

std::optional<std::vector<std::string>> SoundSwitchLibrary::groupCaption(std::int64_t group) const {
    const auto found = categories(group);
    if (!found) return std::nullopt;
    // An existing group without lights gets a text of its own, which also keeps front() below from
    // being called on an empty list.
    if (found->empty()) return std::vector<std::string>{"No fixtures"};
    std::vector<std::string> lines;
    for (std::string_view line : found->front().captionLines()) lines.emplace_back(line);
    // Counts the further categories, not their lights, and goes on the first line: four Wash
    // (Primary) and one Strobe/Blinder give "Wash +1" and "Primary".
    if (found->size() > 1) lines.front() += " +" + std::to_string(found->size() - 1);
    return lines;
}

std::optional<std::string> SoundSwitchLibrary::groupDescription(std::int64_t group) const {
    const auto found = categories(group);
    if (!found) return std::nullopt;
    if (found->empty()) return "No fixtures";
    std::string out;
    // Takes the entries in sorted order; two different unknown codes therefore appear as "Other"
    // twice.
    for (const GroupCategory& category : *found) {
        if (!out.empty()) out += "; ";
        out += category.title();
        out += ", " + std::to_string(category.lights) + " fixture";
        if (category.lights != 1) out += "s";
    }
    return out;
}
