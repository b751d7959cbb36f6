#include "platform/Text.h"

#include <gtest/gtest.h>

namespace {

const std::string precomposed = "Caf\xC3\xA9";  // "Café", é as U+00E9
const std::string decomposed = "Cafe\xCC\x81";  // "Café", e + U+0301

TEST(Text, CanonicalEquivalenceIsEquality) {
    EXPECT_TRUE(Platform::Text::equal(precomposed, decomposed));
    EXPECT_EQ(Platform::Text::nfc(decomposed), precomposed);
    EXPECT_FALSE(Platform::Text::equal(precomposed, "cafe\xCC\x81"));  // case still counts
}

TEST(Text, IgnoringCaseIsLocaleIndependentAndCanonical) {
    EXPECT_TRUE(Platform::Text::equalIgnoringCase("OSTREL pad", "ostrel PAD"));
    EXPECT_TRUE(Platform::Text::equalIgnoringCase("CAF\xC3\x89", decomposed));  // É vs e + ◌́
    EXPECT_TRUE(
        Platform::Text::equalIgnoringCase("Stra\xC3\x9F"
                                          "e",
                                          "STRASSE"));         // full folding
    EXPECT_TRUE(Platform::Text::equalIgnoringCase("I", "i"));  // no Turkish dotless i
    EXPECT_FALSE(Platform::Text::equalIgnoringCase("Pad 1", "Pad 2"));
}

TEST(Text, Utf8RepairPutsOneReplacementPerBadSequence) {
    EXPECT_TRUE(Platform::Text::isValidUtf8(precomposed));
    EXPECT_FALSE(Platform::Text::isValidUtf8("\xED\xA0\x80"));  // an encoded surrogate
    EXPECT_EQ(Platform::Text::repairedUtf8("a\xFF"
                                           "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(Platform::Text::repairedUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

}  // namespace
