/*
 * Checks Unicode text handling: canonical equality, comparison without case, UTF-8 repair and the
 * removal of unprintable characters. The first two tests share one word in two spellings, so a
 * comparison of bytes would fail them. The other two also feed in bytes that are not UTF-8 and
 * expect U+FFFD in their place.
 */
#include "platform/Text.h"

#include <gtest/gtest.h>

namespace {

const std::string precomposed = "Café";         // "Café", é as U+00E9
const std::string decomposed = "Cafe\xCC\x81";  // "Café", e + U+0301

TEST(Text, CanonicalEquivalenceIsEquality) {
    EXPECT_TRUE(Platform::Text::equal(precomposed, decomposed));
    EXPECT_EQ(Platform::Text::nfc(decomposed), precomposed);
    EXPECT_FALSE(Platform::Text::equal(precomposed, "cafe\xCC\x81"));  // case still counts
}

TEST(Text, IgnoringCaseIsLocaleIndependentAndCanonical) {
    EXPECT_TRUE(Platform::Text::equalIgnoringCase("OSTREL pad", "ostrel PAD"));
    EXPECT_TRUE(Platform::Text::equalIgnoringCase("CAFÉ", decomposed));  // É vs e + ◌́
    EXPECT_TRUE(Platform::Text::equalIgnoringCase("Straße",
                                                  "STRASSE"));  // full folding
    EXPECT_TRUE(Platform::Text::equalIgnoringCase("I", "i"));   // no Turkish dotless i
    EXPECT_FALSE(Platform::Text::equalIgnoringCase("Pad 1", "Pad 2"));
}

TEST(Text, Utf8RepairPutsOneReplacementPerBadSequence) {
    EXPECT_TRUE(Platform::Text::isValidUtf8(precomposed));
    EXPECT_FALSE(Platform::Text::isValidUtf8("\xED\xA0\x80"));  // an encoded surrogate
    // The literal is in two pieces because b is a hex digit and would otherwise join the \xFF
    // escape.
    EXPECT_EQ(Platform::Text::repairedUtf8("a\xFF"
                                           "b"),
              "a�b");
    EXPECT_EQ(Platform::Text::repairedUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Text, PrintableLeavesOutControlsAndNamesAlsoFormatCharacters) {
    // The length 9 is given because the text holds a NUL, at which a plain literal would end.
    const std::string text = std::string("a\n\tb\0c\x7F\xC2\x85", 9) + "d\xE2\x80\x8D" + "e\xE2\x80\xAE" + "f\xFF";
    EXPECT_EQ(Platform::Text::printable(text),
              "abcd\xE2\x80\x8D"
              "e\xE2\x80\xAE"
              "f�");  // ZWJ and RLO stay
    EXPECT_EQ(Platform::Text::printableName(text, 100), "abcdef�");
    EXPECT_EQ(Platform::Text::printableName(text, 3), "abc");
    // The input is seven bytes but four characters; a limit of 3 keeps two é and the replacement.
    EXPECT_EQ(Platform::Text::printableName("éé\xFFé", 3), "éé�");  // characters, not bytes
}

}  // namespace
