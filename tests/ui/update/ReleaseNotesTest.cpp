/*
 * Checks how notes are split into headings, items and plain texts. Whole vectors are compared, so
 * an extra blank line, a changed order or a stray space fails as surely as a wrong kind. The first
 * test goes through short notes one by one; the second runs a longer text with both kinds of line
 * break.
 */
#include "ui/update/ReleaseNotes.h"

#include <gtest/gtest.h>

using ReleaseNotes::Line;
using Kind = ReleaseNotes::Line::Kind;

namespace {

struct Case {
    const char* notes;
    std::vector<Line> expected;
};

TEST(ReleaseNotesLines, ClassifiesEachLine) {
    // An item's marker needs a space after it ("-x" is text), a heading's doesn't ("#Tight" is a
    // heading). Raising an item's first letter can lengthen it: "ß" becomes "SS".
    const Case cases[] = {
        {"## Word", {{Kind::heading, "Word"}}},
        {"#", {{Kind::heading, ""}}},
        {"###   ", {{Kind::heading, ""}}},
        {"#Tight", {{Kind::heading, "Tight"}}},
        {"- lower", {{Kind::item, "Lower"}}},
        {"* star item", {{Kind::item, "Star item"}}},
        // The item keeps what follows its marker untrimmed.
        {"-  two spaces", {{Kind::item, " two spaces"}}},
        {"- ßig", {{Kind::item, "SSig"}}},
        {"- éclair", {{Kind::item, "Éclair"}}},
        {"- e\u0301clair", {{Kind::item, "E\u0301clair"}}},
        {"-x", {{Kind::text, "-x"}}},
        {"*emphasis* first", {{Kind::text, "*emphasis* first"}}},
        {"1. numbered", {{Kind::text, "1. numbered"}}},
        // A marker then nothing is trimmed to the bare marker: text.
        {"- ", {{Kind::text, "-"}}},
        {"\t  padded text \t", {{Kind::text, "padded text"}}},
        {"\u00a0no-break\u3000", {{Kind::text, "no-break"}}},
        {"", {}},
        {"\n\n   \n\t\n", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ReleaseNotes::lines(c.notes), c.expected) << c.notes;
}

TEST(ReleaseNotesLines, KeepsOrderAndTakesCarriageReturnsAsPartOfTheLineBreak) {
    const std::vector<Line> expected{
        {Kind::heading, "What’s new"},
        {Kind::item, "Faster sync"},
        {Kind::text, "Thanks for testing."},
    };
    EXPECT_EQ(ReleaseNotes::lines("# What’s new\n\n- faster sync\n  \nThanks for testing."), expected);
    // The line of two spaces and a carriage return must still count as blank, and the break at the
    // end must add no line.
    EXPECT_EQ(ReleaseNotes::lines("# What’s new\r\n\r\n- faster sync\r\n  \r\nThanks for testing.\r\n"), expected);
}

}  // namespace
