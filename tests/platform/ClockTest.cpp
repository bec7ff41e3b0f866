/*
 * Checks the two clocks. The fixed-step clock starts above zero, moves 1000/60 ms per beginFrame
 * without accumulating error, and ignores sleep. The system clock never reads zero and moves
 * forward across a sleep.
 */
#include <gtest/gtest.h>

#include "platform/IClock.h"

namespace selvane {
namespace {

TEST(FixedStepClock, StartsAboveZeroAndAdvancesSixtyFramesPerSecondWithoutDrift) {
    CFixedStepClock clock;
    const std::uint32_t start = clock.now();
    EXPECT_NE(start, 0u);
    std::uint32_t previous = start;
    std::vector<std::uint32_t> steps;
    for (int frame = 0; frame < 60; ++frame) {
        clock.beginFrame();
        steps.push_back(clock.now() - previous);
        previous = clock.now();
    }
    // Frame n lands at n*1000/60 rounded down (16, 33, 50), so steps go 16, 17, 17 and sixty
    // frames sum to exactly 1000.
    EXPECT_EQ(steps[0], 16u);
    EXPECT_EQ(steps[1], 17u);
    EXPECT_EQ(steps[2], 17u);
    EXPECT_EQ(clock.now() - start, 1000u);
    clock.sleep(500);
    EXPECT_EQ(clock.now() - start, 1000u);
}

TEST(SystemClock, NeverReturnsZeroAndNeverGoesBack) {
    auto clock = createSystemClock();
    const std::uint32_t first = clock->now();
    EXPECT_NE(first, 0u);
    clock->sleep(2);
    EXPECT_GE(clock->now(), first + 1);
}

}  // namespace
}  // namespace selvane
