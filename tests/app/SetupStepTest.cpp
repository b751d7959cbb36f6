/*
 * Checks that the setup steps and their raw numbers 0 to 6 convert both ways, and that the numbers
 * just outside that range give no step.
 */
#include "app/SetupStep.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

using SetupView::Step;

TEST(SetupStep, StepsInRawValueOrderAndOnlyZeroToSix) {
    const auto& steps = allCases<Step>();
    ASSERT_EQ(steps.size(), 7u);
    for (int raw = 0; raw < 7; ++raw) {
        EXPECT_EQ(rawValue(steps[static_cast<size_t>(raw)]), raw);
        EXPECT_EQ(fromRawValue<Step>(raw), steps[static_cast<size_t>(raw)]);
    }
    EXPECT_EQ(steps.front(), Step::welcome);
    EXPECT_EQ(rawValue(Step::localNetwork), 2);
    EXPECT_EQ(steps.back(), Step::done);
    EXPECT_EQ(fromRawValue<Step>(-1), std::nullopt);
    EXPECT_EQ(fromRawValue<Step>(7), std::nullopt);
    // The set drops equal steps, so a size of seven shows they all differ.
    EXPECT_EQ(std::unordered_set<Step>(steps.begin(), steps.end()).size(), 7u);
}

}  // namespace
