// A backlog page's voice said again: through the effect channels of the
// game's sound, under the voice's own id, and never from outside the game.
#include <gtest/gtest.h>

#include <string>

#include "app/EngineSound.h"
#include "files/NativePath.h"
#include "sound/CSelvaneSound.h"
#include "text/ITextTagHost.h"

namespace selvane {
namespace {

TEST(BacklogVoice, APagesVoicePlaysOnItsEffectChannelAndNamesOutsideTheGameDoNot) {
    const std::string savedBase = defaultBaseDirectory();
    setDefaultBaseDirectory(std::string(SELVANE_SOURCE_DIR) + "/examples/demo");
    EngineSound sound = makeEngineSound(true);
    const auto play = backlogVoicePlayer(sound);
    play({"voice", {{"file", "sound/click"}, {"id", "voice"}}});
    EXPECT_TRUE(sound.sound->isChannelPlaying("voice"));
    play({"voice", {{"file", "../demo/sound/click"}, {"id", "outside"}}});
    play({"voice", {{"file", "/etc/passwd"}, {"id", "absolute"}}});
    play({"voice", {{"id", "nameless"}}});
    for (const char* id : {"outside", "absolute", "nameless"}) EXPECT_FALSE(sound.sound->isChannelKnown(id)) << id;
    setDefaultBaseDirectory(savedBase);
}

}  // namespace
}  // namespace selvane
