/*
 * Drives the engine-wide event handler tags through one scenario. setonpush, setonsoundfinish,
 * setoncommandskipin and setonwindowbutton install handlers, and the delon forms remove them. Each
 * handler jumps back to an idle [stop]. The test fires every event from outside the script and
 * reads the counters that the handlers leave in variables.
 */
#include <gtest/gtest.h>

#include "HeadlessGame.h"

namespace selvane::test {
namespace {

using Files = std::map<std::string, std::string>;

// The engine-wide handler tags install copies of themselves; the delon forms
// take them away again.
TEST(EventHandlerTags, KeySoundAndModeHandlersRunFromAStopUntilRemoved) {
    HeadlessGame game(Files{{"main.svt",
                             "[setonpush key=75 label=key]\n"
                             "[setonsoundfinish id=bell label=rang]\n"
                             "[setonsoundfinish id=gong label=gong]\n"
                             "[delonsoundfinish id=gong]\n"
                             "[setoncommandskipin label=skipping]\n"
                             "[setonwindowbutton label=asked]\n"
                             "*idle\n[stop]\n"
                             "*key\n[var name=key data=$key+1][delonpush key=75][jump label=idle]\n"
                             "*rang\n[var name=rang data=$rang+1][jump label=idle]\n"
                             "*gong\n[var name=gong data=1][jump label=idle]\n"
                             "*skipping\n[var name=skipping data=1][jump label=idle]\n"
                             "*asked\n[var name=asked data=$s.status.windowbutton+10][jump label=idle]\n"}});
    // Three frames run the setup tags and reach the idle stop.
    game.run(3);
    ASSERT_EQ(game.mode(), CSelvane::kStop);
    ASSERT_EQ(game.engine().keyHandlers().count(75), 1u);

    // 'K' is code 75, the key the handler was installed for.
    game.press('K');
    game.run(3);
    EXPECT_EQ(game.var("key"), "1");
    game.press('K');
    game.run(3);
    EXPECT_EQ(game.var("key"), "1") << "delonpush removed the key handler";

    game.engine().soundFinished("bell");
    game.engine().soundFinished("gong");
    // Finishing an id whose handler delonsoundfinish removed, or one that never had a handler,
    // runs nothing.
    game.engine().soundFinished("unknown");
    game.run(3);
    EXPECT_EQ(game.var("rang"), "1");
    EXPECT_FALSE(game.has("gong"));
    game.engine().soundFinished("bell");  // the id played again finishes into the same handler
    game.run(3);
    EXPECT_EQ(game.var("rang"), "2");

    game.engine().setCommandSkip(true, true);
    game.run(3);
    EXPECT_EQ(game.var("skipping"), "1");

    EXPECT_TRUE(game.engine().queryWindowButton(WindowButton::Minimize));
    game.run(3);
    // The handler read s.status.windowbutton as 2 for the Minimize query, that is 12 minus the 10
    // it adds.
    EXPECT_EQ(game.var("asked"), "12") << "a handler without a button answers every reason";
}

}  // namespace
}  // namespace selvane::test
