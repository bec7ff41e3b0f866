// The mixer: decibel conversions and the pan law, resampling, 8- and 16-bit,
// mono and stereo voices, loops without a seam and ends without a click.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "platform/AudioMixer.h"
#include "platform/AudioFrameClock.h"
#include "platform/headless/NullAudioDevice.h"
#include "sound/CSoundDevice.h"
#include "sound/CSoundPlayer.h"

namespace selvane {
namespace {

// Sizes the voice in bytes, at two per sample, and copies the samples in native byte order.
std::shared_ptr<CAudioVoice> voice16(int rate, int channels, const std::vector<std::int16_t>& samples) {
    AudioFormat format{rate, 16, channels};
    auto voice = std::make_shared<CAudioVoice>(format, static_cast<std::uint32_t>(samples.size() * 2));
    std::memcpy(voice->data(), samples.data(), samples.size() * 2);
    return voice;
}

// Mixer output is interleaved stereo, so each frame takes two values whatever the voices' channel
// counts.
std::vector<std::int16_t> mix(CAudioMixer& mixer, std::uint32_t frames) {
    std::vector<std::int16_t> out(2 * frames);
    mixer.mix(out.data(), frames);
    return out;
}

TEST(SoundLevels, VolumeAndPanInHundredthsOfADecibel) {
    // Volume 500 is half amplitude, 20·log10(0.5) ≈ -6.02 dB, so -602. Volume 1 is 1/1000, so
    // -6000. Zero and below sit at the -10000 floor.
    const std::pair<int, int> volumes[] = {{1000, 0}, {2000, 0}, {500, -602}, {1, -6000}, {0, -10000}, {-5, -10000}};
    for (const auto& [volume, level] : volumes) EXPECT_EQ(volumeToHundredthsDb(volume), level) << volume;
    // Pan mirrors volume on the far side: ±1000 reaches ±10000, and 999 leaves 1/1000 on the far
    // side, so 6000.
    const std::pair<int, int> pans[] = {{0, 0}, {500, 602}, {-500, -602}, {1000, 10000}, {-1000, -10000}, {999, 6000}};
    for (const auto& [pan, level] : pans) EXPECT_EQ(panToHundredthsDb(pan), level) << pan;
    EXPECT_NEAR(gainFromHundredthsDb(-602), 0.5f, 0.001f);
    // The -10000 floor maps to an exact zero gain, not a tiny one.
    EXPECT_EQ(gainFromHundredthsDb(-10000), 0.0f);
    EXPECT_EQ(gainFromHundredthsDb(0), 1.0f);
}

// Volume 500 and pan 500 (right): the right side at half, the left at a
// quarter; a mono source feeds both sides.
TEST(SoundLevels, PlayerGainsFollowThePanLaw) {
    auto device = std::make_shared<CSoundDevice>(std::make_unique<CNullAudioDevice>());
    struct Case {
        int volume, pan;
        float left, right;
    };
    const Case cases[] = {{1000, 0, 1, 1}, {500, 0, 0.5f, 0.5f}, {500, 500, 0.25f, 0.5f}, {1000, -500, 1, 0.5f},
                          {1000, 1000, 0, 1}, {0, 0, 0, 0}};
    CSoundPlayer player(device);
    ASSERT_FALSE(player.open(std::make_shared<CSoundPlayer::CSilence>(), 100));
    for (const Case& c : cases) {
        player.setVolume(c.volume);
        player.setPan(c.pan);
        // The gains are compared to within 0.002 of the pan-law values.
        EXPECT_NEAR(player.voice()->leftGain(), c.left, 0.002f) << c.volume << " " << c.pan;
        EXPECT_NEAR(player.voice()->rightGain(), c.right, 0.002f) << c.volume << " " << c.pan;
    }
    // A mono voice at those gains feeds both sides.
    CAudioMixer mixer(44100);
    auto voice = voice16(44100, 1, {16384});
    voice->setGains(0.25f, 0.5f);
    voice->play(true);
    mixer.add(voice);
    // 16384 × 0.25 = 4096 on the left and 16384 × 0.5 = 8192 on the right.
    EXPECT_EQ(mix(mixer, 1), (std::vector<std::int16_t>{4096, 8192}));
}

TEST(Mixer, ResamplesLinearlyAndLoopsWithoutASeam) {
    // 22050 Hz into 44100 Hz: every second output frame lies halfway.
    CAudioMixer mixer(44100);
    auto voice = voice16(22050, 1, {0, 1000, 2000, 3000});
    voice->play(true);
    mixer.add(voice);
    const auto out = mix(mixer, 10);
    // The output runs at twice the source rate, so each new sample is followed by a midpoint.
    // Index 7 interpolates between the last sample 3000 and the wrapped-around first sample 0.
    const int expected[] = {0, 500, 1000, 1500, 2000, 2500, 3000, 1500, 0, 500};  // 3000 → 0 is the loop's seam
    for (int i = 0; i < 10; ++i) EXPECT_NEAR(out[2 * i], expected[i], 1) << i;
    // With no gains set, the mono voice reaches both sides equally.
    EXPECT_EQ(out[0], out[1]);
}

TEST(Mixer, AVoiceThatDoesNotLoopStopsAtItsEnd) {
    CAudioMixer mixer(8000);
    auto voice = voice16(8000, 2, {100, -100, 200, -200});
    voice->play(false);
    mixer.add(voice);
    const auto out = mix(mixer, 4);
    // The two stereo frames play, then silence fills the rest.
    const std::vector<std::int16_t> expected = {100, -100, 200, -200, 0, 0, 0, 0};
    EXPECT_EQ(out, expected);
    EXPECT_FALSE(voice->isPlaying());
    // The cursor stops at the end, 2 frames × 4 bytes = 8.
    EXPECT_EQ(voice->cursorBytes(), 8u);
}

TEST(Mixer, EightBitSilenceIsCentredAndVoicesAddWithClipping) {
    CAudioMixer mixer(8000);
    auto silent = std::make_shared<CAudioVoice>(AudioFormat{8000, 8, 1}, 4);
    std::memset(silent->data(), 128, 4);
    auto loud = std::make_shared<CAudioVoice>(AudioFormat{8000, 8, 2}, 4);
    const std::uint8_t pcm[] = {255, 0, 192, 64};
    std::memcpy(loud->data(), pcm, 4);
    silent->play(true);
    loud->play(true);
    mixer.add(silent);
    mixer.add(loud);
    auto out = mix(mixer, 2);
    // 8-bit samples are unsigned around 128, so the silent voice adds 0. The loud voice gives
    // (255-128)×256 = 32512, (0-128)×256 = -32768, 16384 and -16384.
    EXPECT_EQ(out, (std::vector<std::int16_t>{32512, -32768, 16384, -16384}));
    // Removed voices are no longer heard.
    mixer.remove(loud);
    EXPECT_EQ(mix(mixer, 2), (std::vector<std::int16_t>{0, 0, 0, 0}));
}

// The mixer's run loop agrees bit for bit with the frame-by-frame reference:
// every layout, rates above and below the output's, buffers of one frame and
// more, loops and ends, odd starting fractions.
TEST(Mixer, RunsAgreeWithTheReferenceBitForBit) {
    // The fixed seed makes any failing round reproducible.
    std::mt19937 random(7);
    for (int round = 0; round < 400; ++round) {
        // The round number cycles bits, channels and the five rates, so every layout meets every
        // rate.
        const int bits = round % 2 ? 8 : 16;
        const int channels = 1 + (round / 2) % 2;
        const int rates[] = {8000, 22050, 44100, 48000, 96000};
        const int rate = rates[(round / 4) % 5];
        const std::uint32_t sizes[] = {1, 2, 3, 7, 100, 1000};
        const std::uint32_t frames = sizes[random() % 6];
        const bool loop = random() % 2;
        AudioFormat format{rate, bits, channels};
        auto a = std::make_shared<CAudioVoice>(format, frames * static_cast<std::uint32_t>(format.blockAlign()));
        for (std::uint32_t b = 0; b < a->size(); ++b) a->data()[b] = static_cast<std::uint8_t>(random());
        auto b = std::make_shared<CAudioVoice>(format, a->size());
        std::memcpy(b->data(), a->data(), a->size());
        // The upper 32 bits hold the whole starting frame and the lower 32 bits a fraction, and
        // every third round starts with a zero fraction.
        const std::uint64_t start = (std::uint64_t(random() % frames) << 32) | (round % 3 ? random() : 0u);
        for (auto& voice : {a, b}) {
            voice->setGains(0.7f, 0.3f);
            voice->setPosition(start);
            voice->play(loop);
        }
        // Both buffers get the same nonzero fill, so both paths must treat existing contents
        // alike.
        std::vector<float> fast(2 * 700, 0.25f), reference(2 * 700, 0.25f);
        for (std::uint32_t chunk : {1u, 333u, 366u}) {
            // The chunks of 1, 333 and 366 frames cover the 700 frames back to back, starting at
            // frames 0, 1 and 334, which are float offsets 0, 2 and 668.
            const std::size_t at = chunk == 1 ? 0 : chunk == 333 ? 2 : 2 * 334;
            mixVoice(*a, fast.data() + at, chunk, 44100);
            mixVoiceReference(*b, reference.data() + at, chunk, 44100);
            // Positions are compared after every chunk, so the state carried between calls must
            // agree as well.
            ASSERT_EQ(a->position(), b->position()) << round;
            ASSERT_EQ(a->isPlaying(), b->isPlaying()) << round;
        }
        ASSERT_EQ(std::memcmp(fast.data(), reference.data(), fast.size() * sizeof(float)), 0) << round;
    }
}

// Moving the cursors without mixing lands where mixing would.
TEST(Mixer, AdvanceMatchesMixing) {
    for (int rate : {8000, 22050, 44100, 48000}) {
        auto a = voice16(rate, 1, std::vector<std::int16_t>(777, 1));
        auto b = voice16(rate, 1, std::vector<std::int16_t>(777, 1));
        a->play(true);
        b->play(false);
        CAudioMixer mixer(44100);
        mixer.add(a);
        mixer.add(b);
        CAudioMixer shadowA(44100);
        auto a2 = voice16(rate, 1, std::vector<std::int16_t>(777, 1));
        auto b2 = voice16(rate, 1, std::vector<std::int16_t>(777, 1));
        a2->play(true);
        b2->play(false);
        shadowA.add(a2);
        shadowA.add(b2);
        // The calls add up to far more frames than the 777 samples, so b runs out and a wraps many
        // times.
        for (std::uint32_t frames : {1u, 100u, 1023u, 4096u, 5000u}) {
            mix(mixer, frames);
            shadowA.advance(frames);
            EXPECT_EQ(a->position(), a2->position()) << rate;
            EXPECT_EQ(b->position(), b2->position()) << rate;
            EXPECT_EQ(b->isPlaying(), b2->isPlaying()) << rate;
        }
    }
}

TEST(AudioFrameClock, CarriesFractionsOfAFrame) {
    CAudioFrameClock clock(44100);
    // The first call returns no frames.
    EXPECT_EQ(clock.framesUntil(1), 0u);
    std::uint32_t total = 0;
    // The thousand one-millisecond steps after it add up to exactly one second at 44100 Hz, so
    // fractions of a frame are carried over, not dropped.
    for (std::uint32_t now = 2; now <= 1001; ++now) total += clock.framesUntil(now);
    EXPECT_EQ(total, 44100u);
    CAudioFrameClock odd(22050);
    odd.framesUntil(100);
    EXPECT_EQ(odd.framesUntil(101) + odd.framesUntil(102), 44u);  // 22.05 twice
}

}  // namespace
}  // namespace selvane
