/*
 * Tests CFps frame pacing against clocks the test controls. Each simulated frame calls wait(),
 * then advances the clock by the update's cost, then reads isSkipDraw(). A hand-moved clock
 * records every sleep, so the tests can check several behaviours. These are the 16/17 ms rhythm at
 * 60 fps, skipped draws after slow updates, the fresh start after a long pause, no-wait mode,
 * setRate, and the fixed-step clock that neither sleeps nor skips.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/CFps.h"

namespace selvane {
namespace {

// A clock the test moves by hand; sleeping moves it by the time slept.
class ManualClock final : public IClock {
public:
    std::uint32_t now() override { return time; }
    // Sleeping advances `time` by exactly the amount slept, so each recorded entry is the whole
    // wait CFps asked for and the clock ends where a real one would.
    void sleep(std::uint32_t milliseconds) override {
        sleeps.push_back(milliseconds);
        time += milliseconds;
    }
    std::uint32_t time = 5000;
    std::vector<std::uint32_t> sleeps;
};

// Runs one frame whose update takes `updateMs`; true when it is drawn.
bool frame(CFps& fps, ManualClock& clock, std::uint32_t updateMs) {
    fps.wait();
    clock.time += updateMs;
    return !fps.isSkipDraw();
}

TEST(CFps, PacesSixtyFramesIntoOneSecond) {
    ManualClock clock;
    CFps fps(clock);
    const std::uint32_t start = clock.time;
    // 61 waits span 60 frame intervals, so the clock must move about 1000 ms. Alternating sleeps
    // of 16 and 17 ms average out to the 16.7 ms of a 60 fps frame.
    for (int i = 0; i < 61; ++i) EXPECT_TRUE(frame(fps, clock, 0));
    EXPECT_NEAR(double(clock.time - start), 1000.0, 1.0);
    for (const auto slept : clock.sleeps) EXPECT_TRUE(slept == 16 || slept == 17) << slept;
}

TEST(CFps, ASlowUpdateSkipsTheNextDrawAndNeverSleepsNegative) {
    ManualClock clock;
    CFps fps(clock);
    frame(fps, clock, 0);
    // After the 40 ms update the next deadline is already about 23 ms behind. The following wait()
    // therefore neither sleeps nor draws.
    frame(fps, clock, 40);  // this update takes 40 ms
    fps.wait();
    EXPECT_TRUE(fps.isSkipDraw());
    EXPECT_TRUE(clock.sleeps.size() == 1);  // only the frame before the slow update slept
    bool drawnAgain = false;
    // Short 1 ms updates let the pacing catch up, and a draw must come back within five frames.
    for (int i = 0; i < 5 && !drawnAgain; ++i) drawnAgain = frame(fps, clock, 1);
    EXPECT_TRUE(drawnAgain);
    for (const auto slept : clock.sleeps) EXPECT_LE(slept, 17u);
}

TEST(CFps, APauseOfASecondResynchronisesAndDraws) {
    ManualClock clock;
    CFps fps(clock);
    frame(fps, clock, 0);
    // An update of a full second leaves the frame schedule far behind.
    frame(fps, clock, 1000);
    const auto sleepsBefore = clock.sleeps.size();
    fps.wait();
    EXPECT_FALSE(fps.isSkipDraw());
    // Instead of skipping to catch up, a lag this large restarts the schedule, so the next frame
    // is drawn without sleeping.
    EXPECT_EQ(clock.sleeps.size(), sleepsBefore);  // drawn at once
    clock.time += 4;
    fps.wait();
    ASSERT_EQ(clock.sleeps.size(), sleepsBefore + 1);
    EXPECT_EQ(clock.sleeps.back(), 12u);  // the rest of a fresh 16.7 ms frame
}

TEST(CFps, UpdatesSlowerThanAFrameStillDrawAfterAFewSkips) {
    ManualClock clock;
    CFps fps(clock);
    int drawn = 0, skippedInARow = 0, longestSkipRun = 0;
    for (int i = 0; i < 120; ++i) {
        if (frame(fps, clock, 30)) {
            ++drawn;
            skippedInARow = 0;
        } else {
            longestSkipRun = std::max(longestSkipRun, ++skippedInARow);
        }
    }
    // With every update taking 30 ms, each frame overruns. Skips still never run longer than
    // kMaxSkippedDraws in a row, so at least one frame in kMaxSkippedDraws + 1 is drawn, and no
    // frame ever sleeps.
    EXPECT_EQ(longestSkipRun, CFps::kMaxSkippedDraws);
    EXPECT_GE(drawn, 120 / (CFps::kMaxSkippedDraws + 1));
    EXPECT_TRUE(clock.sleeps.empty());
}

TEST(CFps, NoWaitRunsFramesBackToBackAndSetRateStartsAfresh) {
    ManualClock clock;
    CFps fps(clock);
    frame(fps, clock, 0);
    fps.setNoWait(true);
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(frame(fps, clock, 1));
    EXPECT_TRUE(clock.sleeps.empty());

    // setRate clears no-wait mode and restarts timing. At 30 fps the second frame sleeps 33 ms,
    // which is 1000 / 30 rounded down. A rate of 0 is ignored and 30 stays.
    fps.setRate(30);
    EXPECT_FALSE(fps.isNoWait());
    frame(fps, clock, 0);
    frame(fps, clock, 0);
    ASSERT_EQ(clock.sleeps.size(), 1u);
    EXPECT_EQ(clock.sleeps[0], 33u);
    fps.setRate(0);
    EXPECT_EQ(fps.getRate(), 30u);
}

TEST(CFps, TheFixedStepClockNeverSleepsAndNeverSkips) {
    CFixedStepClock clock;
    CFps fps(clock);
    std::uint32_t previous = 0;
    for (int i = 0; i < 120; ++i) {
        fps.wait();
        EXPECT_FALSE(fps.isSkipDraw());
        EXPECT_GT(fps.getFrameTime(), previous);
        previous = fps.getFrameTime();
    }
    // 120 fixed steps of 1000/60 ms add up to 2000 ms, on top of the 1 the expected value is
    // offset by.
    EXPECT_EQ(previous, 1u + 2000u);
}

}  // namespace
}  // namespace selvane
