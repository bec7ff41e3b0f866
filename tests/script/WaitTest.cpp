/*
 * Checks how each kind of wait ends by running one-file scripts through HeadlessGame. Each test
 * steps the engine with run(n) or frame() on a virtual clock and injects input through press and
 * wheel calls. It then reads the engine mode and script variables, which come back as strings. The
 * covered waits are click waits, timed waits with and without input, stop, the hidden mode, auto
 * mode, command skip, and already-read tracking.
 */
#include <gtest/gtest.h>

#include "HeadlessGame.h"
#include "input/InputCodes.h"

namespace selvane::test {
namespace {

using Files = std::map<std::string, std::string>;

// Message layers whose text needs one advance to complete.
class SlowText : public IRunnerMessageLayers {
public:
    // Text starts complete. showClickGlyph marks it incomplete, so the first click must complete
    // the text before a second click can advance.
    bool complete = true;
    void showClickGlyph(bool) override { complete = false; }
    bool isTextComplete() override { return complete; }
    void completeText() override { complete = true; }
};

// The name becomes the test instance's name, and act injects the input being checked.
struct Advance {
    const char* name;
    void (*act)(HeadlessGame&);
};

class ClickWait : public ::testing::TestWithParam<Advance> {};

TEST_P(ClickWait, AdvanceRoleEndsIt) {
    // The script sets a to 1, waits at '@', then sets a to 2 and exits. Three runs reach the wait,
    // and one input plus two more runs must finish the script.
    HeadlessGame game(Files{{"main.svt", "[var name=a data=1]@[var name=a data=2][exit]"}});
    game.run(3);
    EXPECT_EQ(game.mode(), CSelvane::kClickWait);
    EXPECT_EQ(game.var("a"), "1");
    GetParam().act(game);
    game.run(2);
    EXPECT_EQ(game.var("a"), "2");
    EXPECT_TRUE(game.engine().isExiting());
}

// The generator names each instance after its Advance, giving LeftButton, Enter and WheelDown.
INSTANTIATE_TEST_SUITE_P(Inputs, ClickWait,
                         ::testing::Values(Advance{"LeftButton", [](HeadlessGame& g) { g.press(inputcode::kLeftButton); }},
                                           Advance{"Enter", [](HeadlessGame& g) { g.press(inputcode::kReturn); }},
                                           Advance{"WheelDown", [](HeadlessGame& g) { g.wheelDown(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Wait, OtherInputsDoNotEndAClickWait) {
    HeadlessGame game(Files{{"main.svt", "@[exit]"}});
    game.run(2);
    game.engine().onWheel(+1);  // wheel up opens the backlog, which is empty
    // Escape is also tried and must not end the wait either.
    game.press(inputcode::kEscape);
    game.run(5);
    EXPECT_EQ(game.mode(), CSelvane::kClickWait);
}

TEST(Wait, ClickWhileTextAppearsCompletesItAndASecondClickContinues) {
    auto text = std::make_shared<SlowText>();
    CSelvane::Subsystems subsystems;
    subsystems.messages = text;
    HeadlessGame game(Files{{"main.svt", "@[var name=done data=1][exit]"}}, 1, subsystems);
    game.run(2);
    // This click lands while the text is still incomplete.
    game.press(inputcode::kLeftButton);
    game.run(3);
    EXPECT_TRUE(text->complete);
    // Completing text by a click marks s.clickskip but leaves the engine in the click wait.
    EXPECT_EQ(game.var("s.clickskip"), "1");
    EXPECT_EQ(game.mode(), CSelvane::kClickWait);
    game.press(inputcode::kLeftButton);
    game.run(2);
    EXPECT_EQ(game.var("done"), "1");
}

TEST(Wait, TimedWaitRunsOnTheVirtualClockAndAClickDoesNotCutIt) {
    HeadlessGame game(Files{{"main.svt", "[wait time=100][var name=done data=1][exit]"}});
    game.run(1);
    const std::uint32_t started = game.now();
    // This click comes before the wait ends and must not shorten it.
    game.press(inputcode::kLeftButton);
    while (!game.has("done") && game.now() - started < 1000) game.frame();
    EXPECT_GE(game.now() - started, 100u);
    // The wait ends within one frame step after its 100 ms have passed.
    EXPECT_LT(game.now() - started, 100u + HeadlessGame::kStep);
    EXPECT_EQ(game.var("s.clickskip"), "");
}

TEST(Wait, TimedWaitWithInputEndsByAClickAndMarksTheSkip) {
    // input=1 lets a click end the long wait, so the wait shows up in kClickWait mode.
    HeadlessGame game(Files{{"main.svt", "[wait time=100000 input=1][var name=done data=1][exit]"}});
    game.run(3);
    EXPECT_EQ(game.mode(), CSelvane::kClickWait);
    game.press(inputcode::kReturn);
    game.run(2);
    EXPECT_EQ(game.var("done"), "1");
    EXPECT_EQ(game.var("s.clickskip"), "1");
}

TEST(Wait, StopIsNotEndedByAClick) {
    HeadlessGame game(Files{{"main.svt", "[stop][var name=done data=1]"}});
    game.run(2);
    game.press(inputcode::kLeftButton);
    game.run(5);
    EXPECT_EQ(game.mode(), CSelvane::kStop);
    EXPECT_FALSE(game.has("done"));
}

TEST(Wait, StopEndsAutoModeUnlessTheGameSaysOtherwise) {
    HeadlessGame game(Files{{"main.svt", "[exec command=automode][stop]"}});
    game.run(3);
    EXPECT_EQ(game.mode(), CSelvane::kStop);
    EXPECT_FALSE(game.engine().isAutoMode());
    EXPECT_EQ(game.var("s.status.automode"), "0");

    // stopbystop=0 keeps auto mode running through the stop.
    HeadlessGame kept(Files{{"main.svt", "[automode stopbystop=0][exec command=automode][stop]"}});
    kept.run(3);
    EXPECT_TRUE(kept.engine().isAutoMode());
}

TEST(Wait, CommandSkipRunsThroughClickWaitsButNotTimedWaits) {
    HeadlessGame game(Files{{"main.svt", "[exec command=skip mode=1]@@@[var name=a data=1][wait time=200]"
                                         "[var name=b data=1][exit]"}});
    game.run(1);
    EXPECT_EQ(game.var("s.status.commandskip"), "1");
    EXPECT_TRUE(game.engine().isSkipping());
    // Four runs pass all three '@' waits, but the timed wait still holds b back.
    game.run(4);
    EXPECT_EQ(game.var("a"), "1");
    EXPECT_FALSE(game.has("b"));
    game.run(20);
    EXPECT_EQ(game.var("b"), "1");
}

TEST(Wait, SkipRoleStartsCommandSkipAndAClickStopsIt) {
    // Forty click waits keep the script from reaching its exit before the checks.
    HeadlessGame game(Files{{"main.svt", std::string(40, '@') + "[exit]"}});
    game.run(2);
    game.press(inputcode::kShift);
    game.run(2);
    EXPECT_TRUE(game.engine().isCommandSkip());
    game.run(1);
    game.press(inputcode::kLeftButton);
    game.run(2);
    EXPECT_FALSE(game.engine().isCommandSkip());
    EXPECT_EQ(game.var("s.status.commandskip"), "0");
}

TEST(Wait, ExecHideEntersTheHiddenModeAndTheShowRoleReturns) {
    HeadlessGame game(Files{{"main.svt", "@[exec command=hide][var name=done data=1][exit]"}});
    game.run(2);
    game.press(inputcode::kLeftButton);
    game.run(4);
    EXPECT_EQ(game.mode(), CSelvane::kHidden);
    EXPECT_FALSE(game.has("done"));
    // Space takes the show role and leaves the hidden mode.
    game.press(inputcode::kSpace);
    game.run(4);
    EXPECT_EQ(game.var("done"), "1");
}

TEST(Wait, AlreadyReadTrackingMarksBlocksSeenBefore) {
    // The loop passes label "again" twice and stores s.status.alreadyread as seen0, then seen1.
    // The first pass is unread and gives 0, while the repeat is marked read and gives 1.
    HeadlessGame game(Files{{"main.svt", "[var name=i data=0]\n*again\n[var name=$'seen'+i data=$s.status.alreadyread]"
                                         "[var name=i data=$i+1][if estimate=$i<2][jump label=again][/if][exit]"}});
    game.run();
    EXPECT_EQ(game.var("seen0"), "0");
    EXPECT_EQ(game.var("seen1"), "1");
}

}  // namespace
}  // namespace selvane::test
