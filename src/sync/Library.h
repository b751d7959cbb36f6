#pragma once

#include "mappings/RawValue.h"

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// SoundSwitch's fixture categories, by the codes stored in a fixture group.
// Declared (and listed by allCases) in display order, which is not the order
// of the codes; 0, 13, 14, negative codes and codes above 15 name none.
enum class LightCategory {
    standard,
    washPrimary,
    washSecondary,
    washTertiary,
    spotPrimary,
    spotSecondary,
    spotTertiary,
    strobe,
    multiCellPrimary,
    multiCellSecondary,
    moverPrimary,
    moverSecondary,
    moverTertiary,
};

template <>
struct RawValues<LightCategory> {
    using C = LightCategory;
    static constexpr std::array cases{C::standard,         C::washPrimary,        C::washSecondary, C::washTertiary,
                                      C::spotPrimary,      C::spotSecondary,      C::spotTertiary,  C::strobe,
                                      C::multiCellPrimary, C::multiCellSecondary, C::moverPrimary,  C::moverSecondary,
                                      C::moverTertiary};
    static constexpr std::array<std::int64_t, 13> raws{1, 2, 3, 4, 8, 9, 10, 15, 11, 12, 5, 6, 7};
};

std::string_view title(LightCategory category);
std::vector<std::string_view> captionLines(LightCategory category);

// The SoundSwitch project as it is sent to a Pad. An optional field that is
// absent could not be read.
struct SoundSwitchLibrary {
    using OptionalTexts = std::vector<std::optional<std::string>>;

    struct Movement {
        static const std::array<std::string_view, 10> effectNames;

        std::int64_t effect = 0;
        double rate = 0;
        double size = 0;

        // The name of effects 0 to 9, else none.
        std::optional<std::string_view> effectName() const;

        friend bool operator==(const Movement&, const Movement&) = default;
    };

    // One category of a fixture group and how many of its lights have it.
    struct GroupCategory {
        std::optional<LightCategory> category;  // none for a code that names no category
        std::int64_t lights = 0;

        std::string_view title() const;  // "Other" without a category
        std::vector<std::string_view> captionLines() const;

        friend bool operator==(const GroupCategory&, const GroupCategory&) = default;
    };

    static constexpr std::string_view serviceType = "_ostrelpad._tcp";
    static constexpr std::int64_t currentVersion = 1;

    std::int64_t version = currentVersion;
    std::string project;
    std::vector<std::string> autoloopBanks;
    std::vector<std::vector<std::string>> autoloops;
    std::optional<std::vector<OptionalTexts>> looks;
    std::optional<std::vector<std::string>> lookBanks;
    std::optional<std::vector<std::string>> colorOverrides;  // "#" and six hex digits each
    std::optional<OptionalTexts> positions;
    std::optional<std::vector<OptionalTexts>> autoloopColors;
    std::optional<std::vector<OptionalTexts>> lookColors;
    std::optional<Movement> movement;
    std::optional<std::vector<std::vector<std::int64_t>>> groupLights;  // category codes per light
    std::optional<std::string> venue;
    std::optional<std::map<std::string, std::string>> buttonModes;  // control name → "press"/"toggle"

    std::string encodedLine() const;
    static std::optional<SoundSwitchLibrary> decode(std::string_view line);
    static std::optional<SoundSwitchLibrary> fromJson(const nlohmann::ordered_json& value);

    // The categories of one fixture group, most lights first; none for an
    // index outside the groups or without group data.
    std::optional<std::vector<GroupCategory>> categories(std::int64_t inGroup) const;
    // A short caption of the group in one or two lines.
    std::optional<std::vector<std::string>> groupCaption(std::int64_t group) const;
    // The group on one line, such as "Wash (Primary), 4 fixtures; Strobe/Blinder, 1 fixture".
    std::optional<std::string> groupDescription(std::int64_t group) const;

    friend bool operator==(const SoundSwitchLibrary& a, const SoundSwitchLibrary& b);
};
