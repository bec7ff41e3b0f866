/*
 * Tests three tween layers: a TTween moves a value from one number to another over a duration in
 * milliseconds and passes each value to a setter, a CTweenQueue runs tweens one after another, and
 * a CTweenRegistry keeps tweens under counting ids. The first update(now) fixes the start time as
 * now plus any delay, and later calls place now against that start. update returns true once the
 * tween has ended, and onFinish runs at most once. The queue and the registry drive their tweens
 * through the same update and finish calls, and drop each tween once it ends.
 */
#include <gtest/gtest.h>

#include <vector>

#include "display/CTweenQueue.h"
#include "display/CTweenRegistry.h"
#include "display/TTween.h"

namespace selvane {
namespace {

// Each value the setter receives is recorded, and onFinish calls are counted; last() gives -1 when
// nothing was applied, so "no value yet" differs from a real 0.
struct Recorder {
    std::vector<float> values;
    int finished = 0;
    float last() const { return values.empty() ? -1.0f : values.back(); }
};

// Both lambdas capture the Recorder by reference, so the Recorder must outlive the tween.
std::unique_ptr<TTween<float>> makeTween(Recorder& r, double from, double to, int duration) {
    auto tween = std::make_unique<TTween<float>>(from, to, duration, [&r](float v) { r.values.push_back(v); });
    tween->onFinish = [&r] { ++r.finished; };
    return tween;
}

TEST(Tween, LinearRunWithDelayAppliesFromUntilStartThenEndsOnceAtTo) {
    Recorder r;
    auto tween = makeTween(r, 0, 1, 1000);
    tween->delay = 200;
    // The first update sets start to 5000 plus the 200 ms delay; until then the from value is
    // applied.
    EXPECT_FALSE(tween->update(5000));  // start = 5200
    EXPECT_EQ(r.last(), 0.0f);
    EXPECT_FALSE(tween->update(5200));
    EXPECT_EQ(r.last(), 0.0f);
    // 5700 is 500 ms into the 1000 ms run, so the value is 0 + (1 − 0) × 0.5 = 0.5.
    EXPECT_FALSE(tween->update(5700));
    EXPECT_FLOAT_EQ(r.last(), 0.5f);
    // Past the end the value is clamped to the to value, and onFinish fires here.
    EXPECT_TRUE(tween->update(6300));
    EXPECT_EQ(r.last(), 1.0f);
    EXPECT_EQ(r.finished, 1);
    // An ended tween keeps returning true, and a later finish() does not run onFinish again.
    EXPECT_TRUE(tween->update(7000));
    tween->finish();
    EXPECT_EQ(r.finished, 1);
}

TEST(Tween, LoopRunsFurtherCyclesCarryingTheOvershoot) {
    Recorder r;
    auto tween = makeTween(r, 0, 100, 100);
    // With repeat = 2 the tween runs three cycles in all: 1000–1100, then 1100–1200, then one
    // more.
    tween->repeat = 2;
    tween->update(1000);  // cycle 1: 1000..1100
    // 1130 is 30 ms past cycle 1's end, so cycle 2 is dated from 1100 and shows 30/100 × 100 = 30.
    EXPECT_FALSE(tween->update(1130));  // cycle 2 began 30 ms ago
    EXPECT_EQ(tween->start(), 1100u);
    EXPECT_FLOAT_EQ(r.last(), 30.0f);
    // Cycle 2 ended at 1200, and the 250 ms overshoot is longer than the 100 ms duration, so the
    // start is reset to now instead.
    EXPECT_FALSE(tween->update(1450));  // too late to carry: cycle 3 starts now
    EXPECT_EQ(tween->start(), 1450u);
    EXPECT_EQ(r.last(), 0.0f);
    EXPECT_FALSE(tween->update(1500));
    EXPECT_FLOAT_EQ(r.last(), 50.0f);
    EXPECT_TRUE(tween->update(1550));
    EXPECT_EQ(r.last(), 100.0f);
    EXPECT_EQ(r.finished, 1);
}

TEST(Tween, LoopDelayPausesOnTheStartValue) {
    Recorder r;
    auto tween = makeTween(r, 0, 100, 100);
    tween->repeat = 1;
    tween->loopDelay = 50;
    tween->update(1000);
    // The 10 ms overshoot is taken off the 50 ms pause, so the next cycle still begins 50 ms after
    // the 1100 end.
    EXPECT_FALSE(tween->update(1110));  // start = 1110 + 50 − 10
    EXPECT_EQ(tween->start(), 1150u);
    EXPECT_EQ(r.last(), 0.0f);
    // 50 ms into the cycle starting at 1150 gives 50.
    EXPECT_FALSE(tween->update(1200));
    EXPECT_FLOAT_EQ(r.last(), 50.0f);
}

TEST(Tween, YoyoComesBackAndAnOddCountEndsOnTheStartValue) {
    Recorder r;
    auto tween = makeTween(r, 10, 20, 100);
    // One yoyo leg brings the value back, so the final value is the from value, and it is known
    // before any update.
    tween->yoyo = 1;
    EXPECT_EQ(tween->finalValue(), 10);
    tween->update(1000);
    // 1125 is 25 ms into the return leg: 20 − 10 × 0.25 = 17.5.
    tween->update(1125);
    EXPECT_TRUE(tween->isReversed());
    EXPECT_FLOAT_EQ(r.last(), 17.5f);
    EXPECT_TRUE(tween->update(1200));
    EXPECT_EQ(r.last(), 10.0f);

    Recorder even;
    auto twice = makeTween(even, 10, 20, 100);
    twice->yoyo = 2;
    // An even yoyo count ends on the to value.
    EXPECT_EQ(twice->finalValue(), 20);
    // A loop count wins over yoyo.
    twice->repeat = 1;
    EXPECT_EQ(twice->finalValue(), 20);
}

TEST(Tween, EndlessYoyoNeverEndsUntilFinishedOnItsCurrentEnd) {
    Recorder r;
    auto tween = makeTween(r, 0, 1, 100);
    // A yoyo of -1 makes the tween endless, so update never reports an end.
    tween->yoyo = -1;
    EXPECT_TRUE(tween->isEndless());
    // Steps of 70 ms cross the 100 ms leg ends at changing offsets over about 1400 updates.
    for (std::uint32_t now = 1000; now < 100000; now += 70) ASSERT_FALSE(tween->update(now));
    // to() is read before finish(), because finish() applies this value and fires onFinish.
    const double end = tween->to();
    tween->finish();
    EXPECT_EQ(r.last(), static_cast<float>(end));
    EXPECT_EQ(r.finished, 1);
    EXPECT_TRUE(tween->update(200000));
}

// stop() ends the tween where it is: no end value is applied, onFinish never runs, and a later
// finish() changes nothing.
TEST(Tween, StopLeavesTheValueAndRunsNoAction) {
    Recorder r;
    auto tween = makeTween(r, 0, 1, 100);
    tween->update(1000);
    tween->update(1050);
    tween->stop();
    tween->finish();
    EXPECT_FLOAT_EQ(r.last(), 0.5f);
    EXPECT_EQ(r.finished, 0);
    EXPECT_TRUE(tween->update(1060));
}

TEST(Tween, IntegerTweensTruncateTowardZero) {
    std::vector<int> values;
    // An integer tween from 0 down to -10 shows how fractional values become ints.
    TTween<int> tween(0, -10, 100, [&](int v) { values.push_back(v); });
    tween.update(1000);
    // 55 ms of 100 gives -5.5, which becomes -5 and not -6.
    tween.update(1055);
    EXPECT_EQ(values.back(), -5);
}

TEST(TweenQueue, RunsInOrderAndAZeroLengthTweenEndsInTheSameFrame) {
    Recorder a, b, c;
    CTweenQueue queue;
    queue.push(makeTween(a, 0, 1, 100));
    queue.push(makeTween(b, 0, 1, 0));
    queue.push(makeTween(c, 0, 1, 100));
    // Only the first tween runs; the second gets no value while it waits.
    EXPECT_FALSE(queue.update(1000));
    EXPECT_TRUE(b.values.empty());
    // a ends at 1100, so b starts and, having zero length, ends in the same update; c then starts
    // at 1100 and applies its from value.
    EXPECT_FALSE(queue.update(1100));  // a and b end, c starts at 1100
    EXPECT_EQ(a.finished, 1);
    EXPECT_EQ(b.finished, 1);
    EXPECT_EQ(c.last(), 0.0f);
    EXPECT_FALSE(queue.update(1150));
    EXPECT_FLOAT_EQ(c.last(), 0.5f);
    // The queue reports true once its last tween ends, and it is empty afterwards.
    EXPECT_TRUE(queue.update(1200));
    EXPECT_EQ(c.finished, 1);
    EXPECT_TRUE(queue.empty());
}

TEST(TweenQueue, FinishJumpsEveryQueuedTweenToItsEnd) {
    Recorder a, b;
    CTweenQueue queue;
    queue.push(makeTween(a, 0, 1, 100));
    queue.push(makeTween(b, 5, 6, 100));
    queue.update(1000);
    // finish() applies every queued tween's end value, including b, which never started, and runs
    // both finish actions.
    queue.finish();
    EXPECT_EQ(a.last(), 1.0f);
    EXPECT_EQ(b.last(), 6.0f);
    EXPECT_EQ(a.finished + b.finished, 2);
    EXPECT_TRUE(queue.update(1001));
}

TEST(TweenRegistry, IdsCountUpAndFinishedTweensLeave) {
    CTweenRegistry registry;
    Recorder a, b;
    // Ids start at 0 and count up with each add.
    EXPECT_EQ(registry.add(makeTween(a, 0, 1, 100)), 0);
    EXPECT_EQ(registry.add(makeTween(b, 0, 1, 300)), 1);
    registry.advance(1000);
    // At 1200 the 100 ms tween has ended and left; the 300 ms tween still has 100 ms to go.
    registry.advance(1200);
    EXPECT_FALSE(registry.contains(0));
    EXPECT_TRUE(registry.contains(1));
    // finish(id) returns true for a held tween, applies its end value and removes it; a second
    // call finds nothing and returns false.
    EXPECT_TRUE(registry.finish(1));
    EXPECT_EQ(b.last(), 1.0f);
    EXPECT_FALSE(registry.finish(1));
    EXPECT_EQ(registry.size(), 0u);
}

TEST(TweenRegistry, CompletionActionsMayAddStopAndFinishTweensWhileAdvancing) {
    CTweenRegistry registry;
    Recorder first, other, later;
    auto tween = makeTween(first, 0, 1, 100);
    int laterId = -1;
    // This action runs inside advance: it finishes tween 1 and adds a tween, and the size of 3
    // shows that nothing is removed until advance is done.
    tween->onFinish = [&] {
        registry.finish(1);
        laterId = registry.add(makeTween(later, 0, 1, 100));
        EXPECT_EQ(registry.size(), 3u);  // nothing destroyed under our feet
    };
    registry.add(std::move(tween));
    registry.add(makeTween(other, 0, 1, 1000));
    registry.advance(1000);
    // At 1100 tween 0 ends and runs the action above, which also finishes tween 1.
    registry.advance(1100);
    EXPECT_EQ(other.finished, 1);
    EXPECT_EQ(laterId, 2);
    EXPECT_TRUE(registry.contains(2));
    EXPECT_FALSE(registry.contains(1));
    // The added tween gets its first update only at this advance, so it is dated from 1150 and not
    // from when it was added.
    registry.advance(1150);  // the added tween starts now
    registry.advance(1200);
    EXPECT_FLOAT_EQ(later.last(), 0.5f);
}

TEST(TweenRegistry, AFinishActionThatFinishesItselfAgainIsHarmless) {
    CTweenRegistry registry;
    Recorder r;
    auto tween = makeTween(r, 0, 1, 100);
    // Inside its own finish action, the tween being finished can no longer be found, so finish(0)
    // returns false.
    tween->onFinish = [&] { EXPECT_FALSE(registry.finish(0)); ++r.finished; };
    registry.add(std::move(tween));
    EXPECT_TRUE(registry.finish(0));
    // A count of 1 shows that the action ran once, despite the nested finish call.
    EXPECT_EQ(r.finished, 1);
}

}  // namespace
}  // namespace selvane
