// The channel groups: handles, the master volume times keyed gains, fades,
// cross-fades and pans as tweens advanced with the frame clock, mute and the
// purge of stopped sounds.
#include <gtest/gtest.h>

#include "display/CTweenRegistry.h"
#include "files/NativePath.h"
#include "files/ProcessStateGuard.h"
#include "platform/headless/NullAudioDevice.h"
#include "sound/CSoundDevice.h"
#include "sound/CSoundManager.h"
#include "sound/CSoundPlayer.h"
#include "sound/SoundFixtures.h"
#include "support/TempDir.h"

namespace selvane {
namespace {

struct ManagerRig {
    test::ProcessStateGuard process;
    test::TempDir dir;
    CTweenRegistry tweens;
    std::shared_ptr<CSoundDevice> device = std::make_shared<CSoundDevice>(std::make_unique<CNullAudioDevice>());
    CSoundManager manager{std::make_shared<CSoundPlayerFactory>(device),
                          CSoundLoaders::makeDefault(std::make_shared<CFileFactory>()), tweens};
    ManagerRig() {
        test::WavLayout wav;
        wav.rate = 8000;
        wav.pcm = test::ramp16(8000);  // one second
        dir.write("one.wav", test::wavBytes(wav));
        dir.write("two.wav", test::wavBytes(wav));
        setDefaultBaseDirectory(dir.str());
    }
    int volume(int handle) { return manager.player(handle)->getVolume(); }
};

TEST(SoundManager, VolumeIsTheMasterTimesEveryGain) {
    ManagerRig rig;
    const int handle = rig.manager.openSound("one", 0);
    ASSERT_NE(handle, 0);
    ASSERT_FALSE(rig.manager.play(handle, 0, true));  // playing: the next open keeps it
    EXPECT_EQ(rig.manager.getGain(handle), 1000);
    rig.manager.setMasterVolume(500);
    rig.manager.setGain(handle, CSoundManager::kScriptKey, 500, 0);
    EXPECT_EQ(rig.volume(handle), 250);
    rig.manager.setGain(handle, CSoundManager::kSystemKey, 500, 0);
    EXPECT_EQ(rig.volume(handle), 125);
    rig.manager.setMute(true);
    EXPECT_EQ(rig.volume(handle), 0);
    rig.manager.setMasterVolume(1000);  // remembered, not applied while muted
    EXPECT_EQ(rig.volume(handle), 0);
    const int quiet = rig.manager.openSound("two", 0);  // opened and played while muted: silent
    ASSERT_FALSE(rig.manager.play(quiet, 0, false));
    EXPECT_EQ(rig.volume(quiet), 0);
    rig.manager.setMute(false);
    EXPECT_EQ(rig.volume(handle), 250);
    EXPECT_EQ(rig.volume(quiet), 1000);
    rig.manager.stop(quiet, 0);

    // Handles that name no sound.
    EXPECT_EQ(rig.manager.openSound("missing", 0), 0);
    EXPECT_EQ(rig.manager.getGain(999), -1);
    EXPECT_EQ(rig.manager.getState(999), 0);
    EXPECT_EQ(rig.manager.getPan(999), 0);
    EXPECT_TRUE(rig.manager.play(999, 0, false));
    rig.manager.stop(999, 100);
    EXPECT_GT(rig.manager.openSound("two", 0), handle);  // handles only grow
}

TEST(SoundManager, CrossFadeMovesBothVolumesOverTheFrames) {
    ManagerRig rig;
    const int old = rig.manager.openSound("one", 0);
    ASSERT_FALSE(rig.manager.play(old, 0, true));
    const int fresh = rig.manager.openSound("two", 0);
    rig.manager.stop(old, 2000);
    ASSERT_FALSE(rig.manager.play(fresh, 2000, true));
    EXPECT_EQ(rig.volume(fresh), 0);
    struct Step {
        std::uint32_t now;
        int oldVolume, freshVolume;
    };
    const Step steps[] = {{100, 1000, 0}, {600, 750, 250}, {1100, 500, 500}, {2099, 0, 999}, {2100, 0, 1000}};
    for (const Step& step : steps) {
        rig.tweens.advance(step.now);
        EXPECT_EQ(rig.volume(old), step.oldVolume) << step.now;
        EXPECT_EQ(rig.volume(fresh), step.freshVolume) << step.now;
    }
    // The faded-out sound has stopped but keeps its handle until the next open.
    EXPECT_EQ(rig.manager.getState(old), 0);
    EXPECT_TRUE(rig.manager.contains(old));
    EXPECT_EQ(rig.manager.getState(fresh), 2);
    rig.manager.openSound("one", 0);
    EXPECT_FALSE(rig.manager.contains(old));
    EXPECT_TRUE(rig.manager.contains(fresh));
}

TEST(SoundManager, NewChangesCancelTheRunningTweenOfTheirKey) {
    ManagerRig rig;
    const int handle = rig.manager.openSound("one", 0);
    rig.manager.play(handle, 0, true);
    rig.manager.setGain(handle, CSoundManager::kScriptKey, 0, 1000);  // fade the music to silence
    rig.manager.setPan(handle, 1000, 1000);
    rig.tweens.advance(1);
    rig.tweens.advance(501);
    EXPECT_EQ(rig.manager.getGain(handle), 500);
    EXPECT_EQ(rig.manager.getPan(handle), 500);
    rig.manager.setGain(handle, CSoundManager::kScriptKey, 800, 0);  // cancels the gain tween only
    rig.tweens.advance(1001);
    EXPECT_EQ(rig.manager.getGain(handle), 800);
    EXPECT_EQ(rig.manager.getPan(handle), 1000);
    EXPECT_EQ(rig.volume(handle), 800);

    // Stopping at once drops the object and its tweens.
    rig.manager.setGain(handle, CSoundManager::kScriptKey, 0, 1000);
    rig.manager.stop(handle, 0);
    EXPECT_FALSE(rig.manager.contains(handle));
    rig.tweens.advance(1100);
    rig.tweens.advance(3000);
    EXPECT_EQ(rig.tweens.size(), 0u);
}

}  // namespace
}  // namespace selvane
