#pragma once

// Runs a check once with each instruction set that the project readers'
// vector code was built for and this processor has, the lower ones forced in
// turn, naming the one that failed.
#include "sync/LittleEndian.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <functional>

inline void onEveryVectorPath(const std::function<void()>& check) {
    for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
        hwy::SetSupportedTargetsForTest(target);
        SCOPED_TRACE(hwy::TargetName(target));
        EXPECT_STREQ(LittleEndian::vectorPath(), hwy::TargetName(target));
        check();
    }
    hwy::SetSupportedTargetsForTest(0);
}
