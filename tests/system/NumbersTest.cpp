/*
 * Checks that a number is parsed only when the whole text is one and fits the type.
 */
#include "system/Numbers.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(Numbers, TheWholeTextIsTheNumberOrThereIsNone) {
    struct Case {
        const char* text;
        // The two results differ in one case only: parseSignedNumber accepts a single leading
        // plus, so "+42" is 42 there and nothing for parseNumber.
        std::optional<std::int32_t> number;
        std::optional<std::int32_t> signedNumber;
    };
    const Case cases[] = {
        {"42", 42, 42},
        {"-42", -42, -42},
        {"+42", std::nullopt, 42},
        {"+-42", std::nullopt, std::nullopt},
        {"++42", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {" 42", std::nullopt, std::nullopt},
        {"42 ", std::nullopt, std::nullopt},
        {"4x", std::nullopt, std::nullopt},
        {"2147483647", 2147483647, 2147483647},
        {"2147483648", std::nullopt, std::nullopt},
        {"-2147483648", INT32_MIN, INT32_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(System::parseNumber<std::int32_t>(c.text), c.number) << '"' << c.text << '"';
        EXPECT_EQ(System::parseSignedNumber<std::int32_t>(c.text), c.signedNumber) << '"' << c.text << '"';
    }
}

TEST(Numbers, UnsignedTypesAndOtherBases) {
    // A minus gives no number for an unsigned type, rather than wrapping round to a large one.
    EXPECT_EQ(System::parseNumber<unsigned>("-1"), std::nullopt);
    EXPECT_EQ(System::parseNumber<int>("05ac", 16), 0x05ac);
    // The base comes from the argument alone; a 0x prefix is not skipped, and its x is no
    // hexadecimal digit.
    EXPECT_EQ(System::parseNumber<int>("0x05ac", 16), std::nullopt);
}

}  // namespace
