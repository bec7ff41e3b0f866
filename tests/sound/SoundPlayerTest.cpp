// The player's timing rules on the null device, whose cursors the tests move
// by hand: the two-half refills, the tail count, loops refilled by rewinds,
// the static buffer, and the sizes that must not overflow.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/headless/NullAudioDevice.h"
#include "sound/CSoundDevice.h"
#include "sound/CSoundPlayer.h"
#include "sound/FakeSound.h"

namespace selvane {
namespace {

using test::FakeSound;

// At 1000 Hz out and in, one output frame moves the cursor by one sample.
struct Rig {
    CNullAudioDevice* null = nullptr;
    std::shared_ptr<CSoundDevice> device;
    Rig() {
        auto owned = std::make_unique<CNullAudioDevice>(1000);
        null = owned.get();
        device = std::make_shared<CSoundDevice>(std::move(owned));
    }
};

std::vector<std::int16_t> ring(const CSoundPlayer& player) {
    std::vector<std::int16_t> samples(player.voice()->size() / 2);
    std::memcpy(samples.data(), player.voice()->data(), samples.size() * 2);
    return samples;
}

TEST(SoundPlayer, OneShotStreamEndsOnTheSecondRefillAfterItsLastData) {
    Rig rig;
    CSoundPlayer player(rig.device);
    int finished = 0;
    player.setOnFinish([&] { ++finished; });
    ASSERT_FALSE(player.open(std::make_shared<FakeSound>(FakeSound::ramp(250, 1)), 100));
    ASSERT_EQ(player.halfSize(), 200u);  // 100 ms of 16-bit mono at 1000 Hz
    ASSERT_FALSE(player.play(false));
    EXPECT_EQ(player.getState(), 1);

    player.update();  // the second half, while the first plays
    EXPECT_EQ(ring(player), FakeSound::ramp(200, 1));
    rig.null->advanceFrames(101);  // into the second half
    player.update();  // the first half again: 50 real samples, then silence
    auto samples = ring(player);
    EXPECT_EQ(std::vector<std::int16_t>(samples.begin(), samples.begin() + 50), FakeSound::ramp(50, 201));
    EXPECT_EQ(std::vector<std::int16_t>(samples.begin() + 50, samples.begin() + 100), std::vector<std::int16_t>(50, 0));
    EXPECT_EQ(player.tailCount(), 2u);
    rig.null->advanceFrames(100);  // the last data starts playing
    player.update();
    EXPECT_EQ(player.tailCount(), 1u);
    EXPECT_EQ(finished, 0);
    rig.null->advanceFrames(99);
    player.update();  // still inside the last real half
    EXPECT_EQ(finished, 0);
    EXPECT_EQ(player.getState(), 1);
    rig.null->advanceFrames(2);  // it has played out
    player.update();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(player.getState(), 0);
    for (int i = 0; i < 5; ++i) {
        rig.null->advanceFrames(150);
        player.update();
    }
    EXPECT_EQ(finished, 1);
}

TEST(SoundPlayer, LoopShorterThanAHalfFillsEveryHalfByRewinding) {
    Rig rig;
    CSoundPlayer player(rig.device);
    ASSERT_FALSE(player.open(std::make_shared<FakeSound>(FakeSound::ramp(30, 1)), 100));
    ASSERT_FALSE(player.play(true));
    EXPECT_EQ(player.getState(), 2);
    // What the halves receive, in the order they are refilled: the sample
    // after the last of the loop is its first, across halves and around the
    // ring (200 samples, not a multiple of 30).
    auto stream = ring(player);
    stream.resize(100);
    for (int refill = 0; refill < 7; ++refill) {
        player.update();
        const auto samples = ring(player);
        const auto half = samples.begin() + (refill % 2 == 0 ? 100 : 0);
        stream.insert(stream.end(), half, half + 100);
        rig.null->advanceFrames(101);
    }
    for (std::size_t i = 0; i < stream.size(); ++i) ASSERT_EQ(stream[i], 1 + static_cast<int>(i % 30)) << i;
}

TEST(SoundPlayer, IntroPlaysOnceAndOnlyTheLoopPartRepeats) {
    Rig rig;
    CSoundPlayer player(rig.device);
    ASSERT_FALSE(player.open(std::make_shared<FakeSound>(FakeSound::ramp(50, 1000), FakeSound::ramp(30, 2000)), 100));
    ASSERT_FALSE(player.play(true));
    player.update();
    std::vector<std::int16_t> expected;
    for (int i = 0; i < 200; ++i) expected.push_back(static_cast<std::int16_t>(i < 50 ? 1000 + i : 2000 + (i - 50) % 30));
    EXPECT_EQ(ring(player), expected);
    rig.null->advanceFrames(101);
    player.update();  // the first half continues the loop, no intro
    const auto samples = ring(player);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(samples[i], 2000 + (150 + i) % 30) << i;
}

// The next half is decoded a slice per frame ahead of its refill: a player
// updated every frame fills the same halves, and ends on the same refill, as
// one updated only when a half is due.
TEST(SoundPlayer, DecodingAheadChangesNoHalfAndNoEnd) {
    for (bool loop : {true, false}) {
        SCOPED_TRACE(loop ? "looping" : "once");
        Rig every, seldom;
        CSoundPlayer a(every.device), b(seldom.device);
        int endA = -1, endB = -1, frame = 0;
        a.setOnFinish([&] { endA = frame; });
        b.setOnFinish([&] { endB = frame; });
        for (CSoundPlayer* player : {&a, &b}) {
            ASSERT_FALSE(player->open(std::make_shared<FakeSound>(FakeSound::ramp(130, 1000), FakeSound::ramp(30, 2000)), 100));
            ASSERT_FALSE(player->play(loop));
        }
        a.update();
        b.update();
        for (frame = 1; frame <= 1200; ++frame) {
            every.null->advanceFrames(1);
            seldom.null->advanceFrames(1);
            a.update();
            if (frame % 50 == 0) b.update();
            if (frame % 200 == 150) {
                EXPECT_EQ(ring(a), ring(b)) << frame;
            }
        }
        if (!loop) {
            EXPECT_GT(endA, 0);
            EXPECT_EQ((endA + 49) / 50 * 50, endB);  // the same refill, seen at b's next update
        }
    }
}

TEST(SoundPlayer, StaticBufferPlaysOnceAndReportsItsEndOnce) {
    Rig rig;
    CSoundPlayer player(rig.device);
    int finished = 0;
    player.setOnFinish([&] { ++finished; });
    ASSERT_FALSE(player.open(std::make_shared<FakeSound>(FakeSound::ramp(250, 1)), -1));
    EXPECT_TRUE(player.isStatic());
    EXPECT_EQ(player.voice()->size(), 500u);
    ASSERT_FALSE(player.play(false));
    rig.null->advanceFrames(249);
    player.update();
    EXPECT_EQ(finished, 0);
    rig.null->advanceFrames(1);
    player.update();
    player.update();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(player.getState(), 0);

    // Looping, it never ends.
    ASSERT_FALSE(player.play(true));
    rig.null->advanceFrames(2000);
    player.update();
    EXPECT_EQ(player.getState(), 2);
    EXPECT_EQ(finished, 1);
}

// A sound that delivers less than its header claims: the silence fills the
// static buffer up to its end and not a byte further (ASan watches).
TEST(SoundPlayer, SilenceFillStaysInsideASmallStaticBuffer) {
    Rig rig;
    CSoundPlayer player(rig.device);
    auto sound = std::make_shared<FakeSound>(FakeSound::ramp(40, 1));
    sound->m_claimedSize = 200;
    ASSERT_FALSE(player.open(sound, -1));
    ASSERT_FALSE(player.play(false));
    auto expected = FakeSound::ramp(40, 1);
    expected.resize(100, 0);
    EXPECT_EQ(ring(player), expected);
}

TEST(SoundPlayer, HalvesAreWholeFramesAndAtMostTenSeconds) {
    auto device = std::make_shared<CSoundDevice>(std::make_unique<CNullAudioDevice>());
    struct Case {
        int buffer;
        std::uint32_t half;
    };
    // 44.1 kHz 16-bit stereo: 176400 bytes a second.
    const Case cases[] = {{0, 352800}, {3, 528}, {1000, 176400}, {10000, 1764000}, {600000, 1764000},
                          {-5, 352800}};
    for (const Case& c : cases) {
        CSoundPlayer player(device);
        ASSERT_FALSE(player.open(std::make_shared<CSoundPlayer::CSilence>(), c.buffer)) << c.buffer;
        EXPECT_EQ(player.halfSize(), c.half) << c.buffer;
        EXPECT_EQ(player.voice()->size(), 2 * c.half) << c.buffer;
    }
}

TEST(SoundPlayer, PlayWhilePlayingAndStopKeepTheRules) {
    Rig rig;
    CSoundPlayer player(rig.device);
    int finished = 0;
    player.setOnFinish([&] { ++finished; });
    EXPECT_TRUE(player.play(false));  // nothing open
    ASSERT_FALSE(player.open(std::make_shared<FakeSound>(FakeSound::ramp(250, 1)), 100));
    rig.device->setNow(500);
    ASSERT_FALSE(player.play(false));
    rig.null->advanceFrames(30);
    rig.device->setNow(530);
    EXPECT_FALSE(player.play(true));  // already playing: nothing changes
    EXPECT_EQ(player.getState(), 1);
    EXPECT_EQ(player.getStartTime(), 500u);
    EXPECT_EQ(player.voice()->cursorBytes(), 60u);
    player.stop();
    EXPECT_EQ(player.getState(), 0);
    EXPECT_EQ(player.getStartTime(), 0u);
    EXPECT_EQ(player.voice()->cursorBytes(), 0u);
    EXPECT_EQ(finished, 0);  // stopping is not an end

    // An empty sound cannot play; the player closes.
    ASSERT_FALSE(player.open(std::make_shared<FakeSound>(std::vector<std::int16_t>{}), 100));
    EXPECT_TRUE(player.play(false));
    EXPECT_EQ(player.voice(), nullptr);
    EXPECT_EQ(rig.null->voiceCount(), 0u);
}

}  // namespace
}  // namespace selvane
