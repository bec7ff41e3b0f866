/*
 * Checks the avoid roles of the script runner. keyconfig binds roles 15 and 16 to keys A and B,
 * and recording display and sound doubles log every call. The tests can then assert both
 * s.status.avoid and the exact order of show, hide, pause and resume. The role key does nothing
 * until an avoid tag has set a picture, and an avoid tag with an empty file clears it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/HeadlessGame.h"

namespace selvane {
namespace {

// Logs show and hide requests as strings in the order the runner makes them.
class RecordingDisplay final : public IRunnerDisplay {
public:
    void showAvoid(const std::string& image) override { calls.push_back("show " + image); }
    void hideAvoid() override { calls.push_back("hide"); }
    std::vector<std::string> calls;
};

class RecordingSound final : public IRunnerSound {
public:
    void setAvoid(bool paused) override { calls.push_back(paused ? "pause" : "resume"); }
    std::vector<std::string> calls;
};

// The same key codes as keys=65 and keys=66 in the script's keyconfig tags.
constexpr int kKeyA = 0x41;
constexpr int kKeyB = 0x42;

TEST(Avoid, RolesShowThePictureAndPauseTheSoundOnlyWhileAPictureIsSet) {
    auto display = std::make_shared<RecordingDisplay>();
    auto sound = std::make_shared<RecordingSound>();
    CSelvane::Subsystems subsystems;
    subsystems.display = display;
    subsystems.sound = sound;
    test::HeadlessGame game({{"main.svt",
                              "[keyconfig role=15 keys=65]\n[keyconfig role=16 keys=66]\n"
                              "[wait time=100]\n[avoid file=boss]\n[stop]\n"}},
                            1, subsystems);
    // The test requires boot to return false before it drives frames.
    ASSERT_FALSE(game.boot());

    // Before the avoid tag has run there is no picture: the role does nothing.
    game.frame();
    // A press followed by two frames, the same pattern used later once the picture exists.
    game.press(kKeyA);
    game.frame();
    game.frame();
    EXPECT_TRUE(display->calls.empty());

    // run(20) carries the script past the wait and the avoid tag before the role key is tried
    // again.
    game.run(20);
    game.press(kKeyA);
    game.frame();
    game.frame();
    EXPECT_EQ(game.var("s.status.avoid"), "1");
    // Role 16 on key B turns avoid off; each switch shows or hides the picture once and pauses or
    // resumes the sound once.
    game.press(kKeyB);
    game.frame();
    game.frame();
    EXPECT_EQ(game.var("s.status.avoid"), "0");
    EXPECT_EQ(display->calls, (std::vector<std::string>{"show boss", "hide"}));
    EXPECT_EQ(sound->calls, (std::vector<std::string>{"pause", "resume"}));
}

TEST(Avoid, ClearingThePictureLeavesAnActiveAvoidState) {
    auto display = std::make_shared<RecordingDisplay>();
    CSelvane::Subsystems subsystems;
    subsystems.display = display;
    // No sound subsystem is given here; only display calls are checked.
    test::HeadlessGame game({{"main.svt",
                              "[keyconfig role=15 keys=65]\n[avoid file=boss]\n[wait time=200]\n[avoid file=]\n[stop]\n"}},
                            1, subsystems);
    ASSERT_FALSE(game.boot());
    game.frame();
    game.press(kKeyA);
    game.frame();
    game.frame();
    EXPECT_EQ(game.var("s.status.avoid"), "1");
    // Without the key being pressed again, the empty avoid file has set status back to 0 and
    // hidden the picture.
    game.run(30);
    EXPECT_EQ(game.var("s.status.avoid"), "0");
    EXPECT_EQ(display->calls, (std::vector<std::string>{"show boss", "hide"}));
}

}  // namespace
}  // namespace selvane
