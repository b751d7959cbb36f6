#include "platform/Text.h"

#include <gtest/gtest.h>

namespace {

const std::string precomposed = "Caf\xC3\xA9";  // "Café", é as U+00E9
const std::string decomposed = "Cafe\xCC\x81";  // "Café", e + U+0301

TEST(Text, CanonicalEquivalenceIsEquality) {
    EXPECT_TRUE(Text::equal(precomposed, decomposed));
    EXPECT_EQ(Text::nfc(decomposed), precomposed);
    EXPECT_FALSE(Text::equal(precomposed, "cafe\xCC\x81"));  // case still counts
}

TEST(Text, IgnoringCaseIsLocaleIndependentAndCanonical) {
    EXPECT_TRUE(Text::equalIgnoringCase("OSTREL pad", "ostrel PAD"));
    EXPECT_TRUE(Text::equalIgnoringCase("CAF\xC3\x89", decomposed));  // É vs e + ◌́
    EXPECT_TRUE(
        Text::equalIgnoringCase("Stra\xC3\x9F"
                                "e",
                                "STRASSE"));         // full folding
    EXPECT_TRUE(Text::equalIgnoringCase("I", "i"));  // no Turkish dotless i
    EXPECT_FALSE(Text::equalIgnoringCase("Pad 1", "Pad 2"));
}

TEST(Text, Utf8RepairPutsOneReplacementPerBadSequence) {
    EXPECT_TRUE(Text::isValidUtf8(precomposed));
    EXPECT_FALSE(Text::isValidUtf8("\xED\xA0\x80"));  // an encoded surrogate
    EXPECT_EQ(Text::repairedUtf8("a\xFF"
                                 "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(Text::repairedUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

}  // namespace
