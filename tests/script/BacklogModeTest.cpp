/*
 * Drives the runner's backlog mode through a fake message layer. BacklogPages keeps a page count
 * and the page in view and logs each request, while the fixture runs the script to its first click
 * wait. Tests feed wheel, click and Escape input, then compare the call log and the runner's mode
 * to show how it moves between kClickWait and kBacklog.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HeadlessGame.h"
#include "input/InputCodes.h"

namespace selvane::test {
namespace {

using Files = std::map<std::string, std::string>;

// Message layers with a backlog of `pages` pages whose view records what the
// runner asks of it.
class BacklogPages : public IRunnerMessageLayers {
public:
    int pages = 3;
    int shown = -1;  // the page in view, -1 while closed
    std::vector<std::string> calls;

    // With pages at 0 the runner does not open the backlog, as the second test shows.
    bool backlogHasPages() override { return pages > 0; }
    bool openBacklog() override {
        calls.push_back("open");
        // Opening shows the newest page, index pages - 1.
        shown = pages - 1;
        return false;
    }
    // Going back stops at page 0. Going forward from the newest page returns true, and the runner
    // answers that with closeBacklog. Back and forward together only go back.
    bool stepBacklog(bool back, bool forward) override {
        if (back && shown > 0) calls.push_back("back to " + std::to_string(--shown));
        if (forward && !back) {
            if (shown + 1 >= pages) return true;
            calls.push_back("forward to " + std::to_string(++shown));
        }
        return false;
    }
    void closeBacklog() override {
        calls.push_back("close");
        shown = -1;
    }
    void replayBacklogVoice() override { calls.push_back("voice " + std::to_string(shown)); }
};

struct BacklogMode : ::testing::Test {
    BacklogMode() {
        CSelvane::Subsystems subsystems;
        subsystems.messages = messages;
        game = std::make_unique<HeadlessGame>(
            Files{{"main.svt", "[var name=a data=1]@[var name=a data=2][exit]"}},
            1, subsystems);
        // Leaves the game waiting at the @ after the first var tag, so a is 1.
        game->run(3);
    }
    void wheelUp() {
        // Wheel up goes through the engine's onWheel(+1), wheel down through the game helper;
        // run(2) follows each so the runner acts on it.
        game->engine().onWheel(+1);
        game->run(2);
    }
    void wheelDown() {
        game->wheelDown();
        game->run(2);
    }

    std::shared_ptr<BacklogPages> messages = std::make_shared<BacklogPages>();
    std::unique_ptr<HeadlessGame> game;
};

TEST_F(BacklogMode, TheWheelOpensTurnsAndClosesTheBacklogAndTheClickWaitGoesOn) {
    ASSERT_EQ(game->mode(), CSelvane::kClickWait);
    wheelUp();
    EXPECT_EQ(game->mode(), CSelvane::kBacklog);
    wheelUp();
    wheelDown();
    game->press(inputcode::kLeftButton);  // turns no page: the voice
    game->run(2);
    EXPECT_EQ(game->mode(), CSelvane::kBacklog);
    // Trace: open shows page 2, up goes to 1, down to 2, the click replays voice 2, and down from
    // the newest page returns true, which closes.
    wheelDown();  // past the newest page
    EXPECT_EQ(messages->calls,
              (std::vector<std::string>{"open", "back to 1", "forward to 2", "voice 2", "close"}));
    EXPECT_EQ(game->mode(), CSelvane::kClickWait) << "back where it was opened";
    EXPECT_EQ(game->var("a"), "1") << "the click in the backlog did not end the wait";
}

TEST_F(BacklogMode, EscapeClosesAndAnEmptyBacklogDoesNotOpen) {
    wheelUp();
    game->press(inputcode::kEscape);
    game->run(2);
    EXPECT_EQ(game->mode(), CSelvane::kClickWait);
    EXPECT_EQ(messages->calls, (std::vector<std::string>{"open", "close"}));

    // With no pages, backlogHasPages is false, so wheel up neither calls open nor leaves the click
    // wait.
    messages->pages = 0;
    wheelUp();
    EXPECT_EQ(game->mode(), CSelvane::kClickWait);
    EXPECT_EQ(messages->calls.size(), 2u);
}

}  // namespace
}  // namespace selvane::test
