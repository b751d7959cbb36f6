/*
 * Pins down which texts ReleaseVersion accepts and how versions compare: one to four dotted runs
 * of at most nine ASCII digits, with parts left out counting as zero.
 */
#include "update/ReleaseVersion.h"

#include <gtest/gtest.h>

namespace {

// A refused text gives an empty list, which matches none of the expected ones, so a failed parse
// shows as a plain mismatch.
std::vector<std::uint32_t> partsOf(const char* text) {
    const auto version = ReleaseVersion::parse(text);
    return version ? version->parts() : std::vector<std::uint32_t>{};
}

TEST(ReleaseVersion, ReadsOneToFourRunsOfAsciiDigits) {
    EXPECT_EQ(partsOf("1"), (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(partsOf("0.0"), (std::vector<std::uint32_t>{0, 0}));
    EXPECT_EQ(partsOf("1.2.3.4"), (std::vector<std::uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(partsOf("999999999"), (std::vector<std::uint32_t>{999'999'999}));
    EXPECT_EQ(partsOf("01.2"), (std::vector<std::uint32_t>{1, 2}));
    // Leading zeros go, but a trailing zero part stays in the description although it makes no
    // difference when comparing.
    EXPECT_EQ(ReleaseVersion::parse("01.2.0")->description(), "1.2.0");
    EXPECT_EQ(ReleaseVersion::parse("1.2")->description(), "1.2");
}

TEST(ReleaseVersion, RefusesEverythingElse) {
    // 1234567890 would fit in 32 bits; its ten digits are what rule it out. Digits of other
    // scripts are refused too.
    for (const char* text : {"", "1.2.3.4.5", "1..2", "1.", ".1", "1234567890", "+1", "-1", "1.2a", "a1", " 1", "1 ",
                             "١", "1.２", "1,2"}) {
        EXPECT_FALSE(ReleaseVersion::parse(text)) << '"' << text << '"';
    }
}

TEST(ReleaseVersion, ComparesAfterExtendingWithZeros) {
    const auto v = [](const char* text) { return *ReleaseVersion::parse(text); };
    EXPECT_EQ(v("1.2"), v("1.2.0"));
    EXPECT_EQ(v("1.2"), v("1.2.0.0"));
    EXPECT_FALSE(v("1.2") < v("1.2.0"));
    EXPECT_FALSE(v("1.2.0") < v("1.2"));
    EXPECT_LT(v("1.2.0"), v("1.2.1"));
    // Parts compare as numbers: as text, "1.10" would sort before "1.9".
    EXPECT_GT(v("1.10"), v("1.9"));
    EXPECT_GT(v("2"), v("1.99.99.99"));
    EXPECT_LE(v("1.2"), v("1.2.0"));
    EXPECT_GE(v("1.2.0.1"), v("1.2"));
    EXPECT_NE(v("1.2"), v("1.2.0.1"));
}

}  // namespace
