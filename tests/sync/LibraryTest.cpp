/*
 * Pins the JSON line of SoundSwitchLibrary in both directions, and the texts made from its numeric
 * codes. minimal() leaves the optional fields unset and full() fills them in; most tests start
 * from one of the two. Encoded lines are compared byte for byte with literals, while decoded ones
 * are compared with library objects or must be refused. The later tests turn movement effects and
 * light category codes into names, captions and descriptions, including codes that have no name.
 */
#include "sync/BridgeLine.h"
#include "sync/Library.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Library = SoundSwitchLibrary;
using Texts = std::vector<std::string>;
using OptionalTexts = Library::OptionalTexts;

Library minimal() { return Library{.project = "Club", .autoloopBanks = {"Intro"}, .autoloops = {{"Fade", "Pulse"}}}; }

// Fills the optional fields and puts nullopt and empty lists inside them, so that gaps within a
// field are covered as well as whole fields.
Library full() {
    Library library = minimal();
    library.looks = std::vector<OptionalTexts>{{"Warm", std::nullopt, "Cold"}};
    library.lookBanks = Texts{"Looks"};
    library.colorOverrides = Texts{"#FF0000"};
    library.positions = OptionalTexts{std::nullopt, "Stage"};
    library.autoloopColors = std::vector<OptionalTexts>{{"#00FF00", std::nullopt}};
    library.lookColors = std::vector<OptionalTexts>{{std::nullopt}};
    library.movement = Library::Movement{.effect = 7, .rate = 0.25, .size = 1};
    library.groupLights = std::vector<std::vector<std::int64_t>>{{2, 15}, {}};
    library.venue = "Main";
    // Entered with Strobe first, yet the golden line has Autoloop1 first, because std::map sorts
    // its keys.
    library.buttonModes = std::map<std::string, std::string>{{"Strobe", "toggle"}, {"Autoloop1", "press"}};
    return library;
}

// An unset optional field is left out of the line, while a nullopt inside a list is written as
// null to keep the later entries in place. Every line ends with a line feed.
TEST(Library, GoldenLines) {
    EXPECT_EQ(minimal().encodedLine(),
              R"({"version":1,"project":"Club","autoloopBanks":["Intro"],"autoloops":[["Fade","Pulse"]]})"
              "\n");
    Library looks = minimal();
    looks.looks = std::vector<OptionalTexts>{{"Warm", std::nullopt, "Cold"}};
    EXPECT_EQ(looks.encodedLine(),
              R"({"version":1,"project":"Club","autoloopBanks":["Intro"],"autoloops":[["Fade","Pulse"]],)"
              R"("looks":[["Warm",null,"Cold"]]})"
              "\n");
    EXPECT_EQ(
        full().encodedLine(),
        R"({"version":1,"project":"Club","autoloopBanks":["Intro"],"autoloops":[["Fade","Pulse"]],)"
        R"("looks":[["Warm",null,"Cold"]],"lookBanks":["Looks"],"colorOverrides":["#FF0000"],"positions":[null,"Stage"],)"
        R"("autoloopColors":[["#00FF00",null]],"lookColors":[[null]],"movement":{"effect":7,"rate":0.25,"size":1},)"
        R"("groupLights":[[2,15],[]],"venue":"Main","buttonModes":{"Autoloop1":"press","Strobe":"toggle"}})"
        "\n");
}

// JSON has no form for NaN or infinity, so encoding must throw instead of returning a line that
// cannot be decoded.
TEST(Library, NumberThatIsNotFiniteWritesNothing) {
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        Library library = full();
        library.movement->size = bad;
        EXPECT_THROW(library.encodedLine(), EncodingError);
    }
}

TEST(Library, Decoding) {
    // Equality covers the nested gaps too: null entries must come back as nullopt and the empty
    // group as an empty list.
    EXPECT_EQ(Library::decode(full().encodedLine()), full());

    // Left without its closing brace so that decoded() can append further fields and then close
    // the object.
    const std::string head =
        R"({"version":1,"project":"Club","autoloopBanks":["Intro"],"autoloops":[["Fade","Pulse"]])";
    const auto decoded = [&](const std::string& rest) { return Library::decode(head + rest + "}"); };
    // null counts as absent for an optional field, and unknown keys are ignored whatever they
    // hold.
    EXPECT_EQ(decoded(R"(,"looks":null,"movement":null,"buttonModes":null,"type":null,"more":{"x":[1]})"), minimal());
    // Entry order of the modes carries no meaning; keys compare canonically.
    EXPECT_EQ(decoded(R"(,"buttonModes":{"Strobe":"toggle","Caf\u00e9":"press"})"),
              decoded(R"(,"buttonModes":{"Cafe\u0301":"press","Strobe":"toggle"})"));

    // Faults in the required fields: no version, a number as an autoloop name, null as a bank
    // name, and a version given as text.
    const char* rejected[] = {
        R"({"project":"Club","autoloopBanks":[],"autoloops":[]})",
        R"({"version":1,"project":"Club","autoloopBanks":[],"autoloops":[[1]]})",
        R"({"version":1,"project":"Club","autoloopBanks":[null],"autoloops":[]})",
        R"({"version":"1","project":"Club","autoloopBanks":[],"autoloops":[]})",
    };
    for (const char* line : rejected) EXPECT_FALSE(Library::decode(line).has_value()) << line;
    // One malformed optional field refuses the whole line instead of being dropped. In the
    // groupLights entry, 9223372036854775808 is one more than the largest int64.
    const char* rejectedRest[] = {
        R"(,"movement":{"effect":1,"rate":0.5})",
        R"(,"movement":{"effect":1.5,"rate":0.5,"size":0.5})",
        R"(,"movement":{"effect":1,"rate":"fast","size":0.5})",
        R"(,"looks":[["A",3]])",
        R"(,"looks":["A"])",
        R"(,"groupLights":[[1,9223372036854775808]])",
        R"(,"buttonModes":{"Strobe":true})",
        R"(,"venue":["Main"])",
    };
    for (const char* rest : rejectedRest) EXPECT_FALSE(decoded(rest).has_value()) << rest;
}

// Effects 0 to 9 have names; the checks at 10 and -1 pin both ends of the range.
TEST(Library, MovementEffectNames) {
    EXPECT_EQ(Library::Movement{.effect = 0}.effectName(), "Circle");
    EXPECT_EQ(Library::Movement{.effect = 7}.effectName(), "Square");
    EXPECT_EQ(Library::Movement{.effect = 9}.effectName(), "Triple 8 Vertical");
    EXPECT_FALSE(Library::Movement{.effect = 10}.effectName().has_value());
    EXPECT_FALSE(Library::Movement{.effect = -1}.effectName().has_value());
}

// The codes have gaps: 13 and 14 are refused although 15 is valid. A category's place in allCases
// is therefore not its code, as strobe has code 15 but index 7.
TEST(Library, LightCategoryCodes) {
    EXPECT_EQ(fromRawValue<LightCategory>(std::int64_t{15}), LightCategory::strobe);
    EXPECT_EQ(fromRawValue<LightCategory>(std::int64_t{5}), LightCategory::moverPrimary);
    for (std::int64_t code : {0, 13, 14, 16, -2}) EXPECT_FALSE(fromRawValue<LightCategory>(code).has_value()) << code;
    EXPECT_EQ(allCases<LightCategory>()[7], LightCategory::strobe);
    EXPECT_EQ(title(LightCategory::multiCellSecondary), "Multi Cell (Secondary)");
    EXPECT_EQ(captionLines(LightCategory::standard), std::vector<std::string_view>{"Default"});
}

TEST(Library, FixtureGroupsInCategoryOrder) {
    Library library = minimal();
    library.groupLights =
        std::vector<std::vector<std::int64_t>>{{2, 2, 15, 99, 5, 5}, {7}, {}, {1, 1, 1}, {99}, {40, 40, 20, 20}};

    using C = LightCategory;
    using G = Library::GroupCategory;
    // Equal codes are counted together and listed in category order, not in the order they appear.
    // The unknown code 99 comes last, with nullopt as its category.
    EXPECT_EQ(library.categories(0),
              (std::vector<G>{{C::washPrimary, 2}, {C::moverPrimary, 2}, {C::strobe, 1}, {std::nullopt, 1}}));
    // Different unknown codes stay separate entries, so 40 and 20 give two entries of 2 rather
    // than one of 4.
    EXPECT_EQ(library.categories(5), (std::vector<G>{{std::nullopt, 2}, {std::nullopt, 2}}));
    EXPECT_EQ(library.categories(2), std::vector<G>{});

    // A caption shows the first category and how many more there are: group 0 has four, hence
    // "Wash +3", with the qualifier on a second line. The description lists them all with their
    // counts. An empty group has texts of its own, whereas an index outside the list gives
    // nullopt.
    const struct {
        std::int64_t group;
        std::optional<Texts> caption;
        std::optional<std::string> description;
    } cases[] = {
        {0, Texts{"Wash +3", "Primary"},
         "Wash (Primary), 2 fixtures; Mover (Primary), 2 fixtures; Strobe/Blinder, 1 fixture; Other, 1 fixture"},
        {1, Texts{"Mover", "Tertiary"}, "Mover (Tertiary), 1 fixture"},
        {2, Texts{"No fixtures"}, "No fixtures"},
        {3, Texts{"Default"}, "Default, 3 fixtures"},
        {4, Texts{"Other"}, "Other, 1 fixture"},
        {6, std::nullopt, std::nullopt},
        {-1, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(library.groupCaption(c.group), c.caption) << c.group;
        EXPECT_EQ(library.groupDescription(c.group), c.description) << c.group;
    }
    // Without any light groups the answer is nullopt, not the empty list that an empty group
    // gives.
    EXPECT_EQ(minimal().categories(0), std::nullopt);
}

}  // namespace
