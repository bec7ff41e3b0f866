// The runner's side of the message tags: automode, skip, alreadyread and
// hide change the runner's own flags.
#include <gtest/gtest.h>

#include "HeadlessGame.h"
#include "input/InputCodes.h"

namespace selvane::test {
namespace {

using Files = std::map<std::string, std::string>;

// A fake sound that reports only the voice channel as playing, and only while playing is true.
class Voice : public IRunnerSound {
public:
    bool playing = true;
    bool isChannelPlaying(std::string_view channel) override { return playing && channel == "voice"; }
};

// syncse lists the channels to wait for; the @ holds while any listed channel still plays,
// whatever the automode wait.
TEST(MessageTags, AutoModeWaitsForItsSyncSoundBeyondTheAutomodeWait) {
    auto voice = std::make_shared<Voice>();
    CSelvane::Subsystems subsystems;
    subsystems.sound = voice;
    HeadlessGame game(Files{{"main.svt",
                             "[var name=s.automodewait data=100][automode allow=1 syncse=other,voice]"
                             "[exec command=automode]@[var name=done data=1][stop]"}},
                      1, subsystems);
    game.run(30);  // 500 ms, far beyond the 100 ms wait
    EXPECT_EQ(game.var("s.status.automode"), "1");
    EXPECT_FALSE(game.has("done")) << "the voice still speaks";
    voice->playing = false;
    // Once the voice stops, two frames are enough for the click wait to pass.
    game.run(2);
    EXPECT_EQ(game.var("done"), "1");
}

TEST(MessageTags, AutomodeAllowZeroSwitchesAutoModeOffAndRefusesIt) {
    // a records that the exec turned auto mode on. After allow=0 the status reads 0 and the engine
    // no longer allows auto mode.
    HeadlessGame game(Files{{"main.svt", "[automode][exec command=automode][var name=a data=$s.status.automode]"
                                         "[automode allow=0][exec command=automode mode=0]@"}});
    game.run(3);
    EXPECT_EQ(game.var("a"), "1");
    EXPECT_EQ(game.var("s.status.automode"), "0");
    EXPECT_FALSE(game.engine().isAutoModeAllowed());
}

TEST(MessageTags, SkipAllowZeroEndsASkipAndAlreadyreadOffStopsTracking) {
    HeadlessGame game(Files{{"main.svt", "[exec command=skip mode=1][var name=a data=$s.status.commandskip]"
                                         "[skip allow=0][alreadyread mode=0][var name=b data=1]@"}});
    game.run(3);
    EXPECT_EQ(game.var("a"), "1");
    EXPECT_EQ(game.var("s.status.commandskip"), "0");
    EXPECT_FALSE(game.engine().isSkipEnabled());
    EXPECT_EQ(game.var("s.status.alreadyread"), "0") << "the last block tracked was unread; later ones are not";
}

TEST(MessageTags, HideAllowZeroKeepsTheWindowsShown) {
    // While hide is not allowed, Space at the first @ leaves the click wait in place. After the
    // click moves on to the second @, Space hides the windows.
    HeadlessGame game(Files{{"main.svt", "[hide allow=0]@[hide]@"}});
    game.run(2);
    game.press(inputcode::kSpace);
    game.run(2);
    EXPECT_EQ(game.mode(), CSelvane::kClickWait);
    game.press(inputcode::kLeftButton);
    game.run(2);
    game.press(inputcode::kSpace);
    game.run(2);
    EXPECT_EQ(game.mode(), CSelvane::kHidden);
}

}  // namespace
}  // namespace selvane::test
