// The sound tags on the engine's sound, with a headless device that moves
// with the frame clock: loop defaults, ids, what a load restores, skipping,
// errors, the finish handler and get_sound_info.
#include <gtest/gtest.h>

#include <map>

#include "display/CTweenRegistry.h"
#include "files/NativePath.h"
#include "files/ProcessStateGuard.h"
#include "platform/headless/NullAudioDevice.h"
#include "script/CSelvaneVariables.h"
#include "sound/CSelvaneSound.h"
#include "sound/SoundFixtures.h"
#include "support/TempDir.h"

namespace selvane {
namespace {

// Records what CSelvaneSound asks of its host. Errors are stored as "tag: message" and message-log
// tags by name, while the skip flags and integer variables are set by the tests directly.
struct FakeHost final : ISoundTagHost {
    std::vector<std::string> errors;
    std::vector<std::string> messageTags;
    // std::less<> makes the map transparent, so find can take the string_view without building a
    // std::string.
    std::map<std::string, int, std::less<>> variables;
    bool skipping = false;
    bool debugSkipping = false;

    void reportError(const CScriptBlock& block, std::string_view message) override {
        errors.push_back(block.name() + ": " + std::string(message));
    }
    bool isSkipping() override { return skipping; }
    bool isDebugSkipping() override { return debugSkipping; }
    // An unknown name gives nullopt, so the sound code can tell an unset variable from one holding
    // 0.
    std::optional<int> integerVariable(std::string_view name) override {
        const auto it = variables.find(name);
        return it == variables.end() ? std::nullopt : std::optional<int>(it->second);
    }
    void appendMessageTag(const CScriptBlock& block) override { messageTags.push_back(block.name()); }
};

CScriptBlock tag(std::string name, CScriptBlock::Attributes attributes = {}) {
    return CScriptBlock(std::move(name), std::move(attributes), 1);
}

struct TagRig {
    test::ProcessStateGuard process;
    test::TempDir dir;
    CTweenRegistry tweens;
    FakeHost host;
    // The device gets a factory for a null device at 8000 Hz rather than a ready device; the last
    // test shows it stays closed until a sound first plays.
    std::shared_ptr<CSoundDevice> device =
        std::make_shared<CSoundDevice>([] { return std::make_unique<CNullAudioDevice>(8000); });
    CSelvaneSound sound{device, std::make_shared<CFileFactory>(), tweens, host};
    // The frame clock starts at 1, and only frame() moves it forward.
    std::uint32_t now = 1;

    TagRig() {
        test::WavLayout wav;
        wav.rate = 8000;
        // 800 samples at 8000 Hz last 100 ms, and the 16000 samples written below last 2 s.
        wav.pcm = test::ramp16(800);  // 100 ms
        dir.write("se/click.wav", test::wavBytes(wav));
        wav.pcm = test::ramp16(16000);  // 2 s
        dir.write("bgm/theme.wav", test::wavBytes(wav));
        dir.write("bgm/other.wav", test::wavBytes(wav));
        setDefaultBaseDirectory(dir.str());
    }
    // Runs the handler registered under the block's name, so a name without a handler does
    // nothing. replay passes the tag on as replayed, which the voice checks below rely on.
    void run(const CScriptBlock& block, bool replay = false) {
        for (const auto& [name, handler] : CSelvaneSound::handlers())
            if (name == block.name()) sound.runTag(handler, block, replay);
    }
    // One frame as the runner makes it: tweens, then the players.
    void frame(std::uint32_t ms = 16) {
        // Tweens advance before the players update, so gains changed by a fade take effect in the
        // same frame.
        now += ms;
        tweens.advance(now);
        sound.update(now);
    }
    // A handle the manager does not know, including 0, reads as state 0, so both helpers report 0
    // when there is no music or no effect under the id.
    int musicState() { return sound.music().getState(sound.currentMusic()); }
    int effectState(const std::string& id) {
        // Effects are keyed by their id attribute, and an effect without one is filed under "".
        const auto it = sound.effectIds().find(id);
        return it == sound.effectIds().end() ? 0 : sound.effects().getState(it->second);
    }
};

// State 1 means playing once and 2 means looping. Music loops unless loop is exactly "0", so "00"
// still loops. seplay and voice play once when loop is absent or "0", and loop for "00", "" or
// "1".
TEST(SoundTags, LoopDefaultsOfMusicAndEffects) {
    struct Case {
        const char* tag;
        const char* loop;  // nullptr: absent
        int state;
    };
    const Case cases[] = {
        {"splay", nullptr, 2}, {"splay", "0", 1},   {"splay", "00", 2},   {"splay", "1", 2},
        {"sfadein", nullptr, 2}, {"seplay", nullptr, 1}, {"seplay", "0", 1}, {"seplay", "00", 2},
        {"seplay", "", 2},     {"sefadein", "1", 2}, {"voice", nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " loop=" + (c.loop ? c.loop : "<absent>"));
        TagRig rig;
        // Tags whose second letter is 'e' (seplay, sefadein) and voice are effects; the rest are
        // music from bgm.
        const bool music = c.tag[1] != 'e' && std::string(c.tag) != "voice";
        CScriptBlock block = tag(c.tag, {{"file", music ? "bgm/theme" : "se/click"}});
        if (c.loop) block.set("loop", c.loop);
        rig.run(block);
        EXPECT_EQ(music ? rig.musicState() : rig.effectState(""), c.state);
        EXPECT_TRUE(rig.host.errors.empty());
    }
}

// A second seplay under the same empty id stops the looping one and drops its handle, then takes
// the id with a new handle. The id "rain" adds a second entry.
TEST(SoundTags, EffectsUnderTheSameIdCutEachOther) {
    TagRig rig;
    rig.run(tag("seplay", {{"file", "se/click"}, {"loop", "1"}}));
    const int first = rig.sound.effectIds().at("");
    rig.run(tag("seplay", {{"file", "se/click"}}));
    EXPECT_FALSE(rig.sound.effects().contains(first));
    EXPECT_NE(rig.sound.effectIds().at(""), first);
    rig.run(tag("seplay", {{"file", "se/click"}, {"id", "rain"}}));
    EXPECT_EQ(rig.sound.effectIds().size(), 2u);
}

// splay with loop "0" is not remembered. The looping music's remembered tag takes the later sfade
// gain and span pan. sestop drops "door", sefade updates rain's gain, and the voice is kept as a
// block with an empty name.
TEST(SoundTags, ALoadRestoresLoopingMusicAndEffectsWithLaterChanges) {
    TagRig rig;
    rig.run(tag("splay", {{"file", "bgm/theme"}, {"loop", "0"}}));
    EXPECT_FALSE(rig.sound.hasRememberedMusic());
    rig.run(tag("splay", {{"file", "bgm/theme"}}));
    rig.run(tag("sfade", {{"gain", "400"}, {"time", "500"}}));
    rig.run(tag("span", {{"pan", "-300"}}));
    rig.run(tag("seplay", {{"file", "se/click"}, {"id", "rain"}, {"loop", "1"}}));
    rig.run(tag("seplay", {{"file", "se/click"}, {"id", "door"}, {"loop", "1"}}));
    rig.run(tag("sestop", {{"id", "door"}}));
    rig.run(tag("sefade", {{"id", "rain"}, {"gain", "700"}}));
    rig.run(tag("voice", {{"file", "se/click"}, {"id", "v"}}));
    ASSERT_TRUE(rig.sound.hasRememberedMusic());
    EXPECT_EQ(rig.sound.rememberedMusic().get("gain"), "400");
    EXPECT_EQ(rig.sound.rememberedMusic().get("pan"), "-300");
    EXPECT_EQ(rig.sound.rememberedEffects().count("door"), 0u);
    EXPECT_EQ(rig.sound.rememberedEffects().at("rain").get("gain"), "700");
    EXPECT_TRUE(rig.sound.rememberedEffects().at("v").name().empty());  // played once: nothing to restart

    // A fresh engine given the saved state plays what was remembered.
    const bool music = rig.sound.hasRememberedMusic();
    const CScriptBlock musicTag = rig.sound.rememberedMusic();
    const auto effects = rig.sound.rememberedEffects();
    TagRig loaded;
    // Replaying on a new rig restarts the music looping at gain 400 and pan -300, and rain looping
    // at gain 700, while door and the voice stay silent.
    loaded.sound.setRemembered(music, musicTag, effects);
    loaded.sound.replayRemembered();
    EXPECT_EQ(loaded.musicState(), 2);
    EXPECT_EQ(loaded.sound.music().getGain(loaded.sound.currentMusic()), 400);
    EXPECT_EQ(loaded.sound.music().getPan(loaded.sound.currentMusic()), -300);
    EXPECT_EQ(loaded.effectState("rain"), 2);
    EXPECT_EQ(loaded.sound.effects().getGain(loaded.sound.effectIds().at("rain")), 700);
    EXPECT_EQ(loaded.effectState("door"), 0);
    EXPECT_EQ(loaded.effectState("v"), 0);
    // Replayed tags change nothing of what is remembered.
    EXPECT_EQ(loaded.sound.rememberedEffects().size(), effects.size());

    // Stopping the music forgets it.
    rig.run(tag("sstop"));
    // sstop on the original rig clears the remembered music.
    EXPECT_FALSE(rig.sound.hasRememberedMusic());
}

// While the host skips, the skippable effect neither plays nor is remembered, but the effect
// without skippable still plays once.
TEST(SoundTags, SkippingAndReplayingSuppressSound) {
    TagRig rig;
    rig.host.skipping = true;
    rig.run(tag("seplay", {{"file", "se/click"}, {"id", "a"}, {"skippable", "1"}, {"loop", "1"}}));
    EXPECT_EQ(rig.effectState("a"), 0);
    EXPECT_EQ(rig.sound.rememberedEffects().count("a"), 0u);
    rig.run(tag("seplay", {{"file", "se/click"}, {"id", "b"}}));  // not skippable
    EXPECT_EQ(rig.effectState("b"), 1);
    rig.host.skipping = false;

    // A debug fast-forward plays nothing but remembers.
    rig.host.debugSkipping = true;
    // Under debug skipping, splay leaves the current music at handle 0 yet remembers the tag for a
    // later load.
    rig.run(tag("splay", {{"file", "bgm/theme"}}));
    EXPECT_EQ(rig.sound.currentMusic(), 0);
    EXPECT_TRUE(rig.sound.hasRememberedMusic());
    rig.host.debugSkipping = false;

    // A voice is never restarted by a load and enters the message log once.
    rig.run(tag("voice", {{"file", "se/click"}, {"id", "v"}}), true);
    // The replayed voice does not play. Only tags that are not replayed enter the message log, so
    // "voice" and "/voice" each appear once.
    EXPECT_EQ(rig.effectState("v"), 0);
    rig.run(tag("voice", {{"file", "se/click"}, {"id", "v"}}));
    rig.run(tag("/voice"));
    rig.run(tag("/voice"), true);
    EXPECT_EQ(rig.host.messageTags, (std::vector<std::string>{"voice", "/voice"}));
    EXPECT_FALSE(rig.sound.autoModeVoicesStopped());
}

// The missing file reports one error, and the current music becomes 0. The old music becomes
// previousMusic and keeps fading over the 1000 ms: still looping after 616 ms of frames, stopped
// after 1216 ms.
TEST(SoundTags, AMissingFileIsReportedAndLeavesNoMusic) {
    TagRig rig;
    rig.run(tag("splay", {{"file", "bgm/theme"}}));
    const int old = rig.sound.currentMusic();
    rig.run(tag("sxfade", {{"file", "bgm/none"}, {"time", "1000"}}));
    ASSERT_EQ(rig.host.errors.size(), 1u);
    // The host receives the exact message text, prefixed with the tag name.
    EXPECT_EQ(rig.host.errors[0], "sxfade: 指定されたファイルは見つからないか、非対応形式です。");
    EXPECT_EQ(rig.sound.currentMusic(), 0);
    EXPECT_EQ(rig.sound.previousMusic(), old);
    rig.frame();
    rig.frame(600);
    EXPECT_EQ(rig.sound.music().getState(old), 2);  // the old music goes on fading out
    rig.frame(600);
    EXPECT_EQ(rig.sound.music().getState(old), 0);
    // sfade without music changes nothing and reports nothing. The missing effect file is the
    // second error and registers no id.
    rig.run(tag("sfade", {{"gain", "100"}}));  // no music: nothing happens
    rig.run(tag("seplay", {{"file", "nothing"}, {"id", "x"}}));
    EXPECT_EQ(rig.host.errors.size(), 2u);
    EXPECT_EQ(rig.sound.effectIds().count("x"), 0u);
}

// A 100 ms effect (a stream of two-second halves) ends once its last real
// half has played; the handler runs once, on the same frame every run.
TEST(SoundTags, AnEffectEndingMidFrameCallsItsHandlerOnce) {
    // The scenario runs twice, and both runs must first see the handler at the same frame.
    std::vector<int> endFrames;
    for (int run = 0; run < 2; ++run) {
        TagRig rig;
        std::vector<std::string> finished;
        int endFrame = -1;
        rig.sound.setSoundFinishHandler([&](const std::string& id) { finished.push_back(id); });
        rig.frame();
        rig.run(tag("seplay", {{"file", "se/click"}, {"id", "bell"}}));
        for (int frame = 0; frame < 300; ++frame) {
            // Frames of 16, 17 and 17 ms make 50 ms per three frames, about 16.67 ms each. A
            // two-second half ends near 2000 / 16.67 ≈ 120 frames, the value checked within 2.
            rig.frame(frame % 3 == 0 ? 16 : 17);
            if (!finished.empty() && endFrame < 0) endFrame = frame;
            if (frame == 10) {
                EXPECT_TRUE(rig.sound.isChannelPlaying("bell"));
            }
        }
        EXPECT_EQ(finished, std::vector<std::string>{"bell"});
        EXPECT_FALSE(rig.sound.isChannelPlaying("bell"));
        // Once the effect has ended, the per-frame sync drops its channel name.
        EXPECT_TRUE(rig.sound.channelNames().empty());  // the volume sync forgets it
        endFrames.push_back(endFrame);
    }
    EXPECT_EQ(endFrames[0], endFrames[1]);
    EXPECT_NEAR(endFrames[0], 2000 / 16.67, 2);  // one half after its start
}

// The host variable s.segain.rain becomes rain's system-key gain of 300, apart from the tag's
// script gain of 500.
TEST(SoundTags, SoundInfoReportsStatesGainsAndPans) {
    TagRig rig;
    CSelvaneVariables variables;
    rig.host.variables["s.segain.rain"] = 300;
    rig.run(tag("splay", {{"file", "bgm/theme"}, {"gain", "900"}, {"pan", "100"}}));
    rig.run(tag("seplay", {{"file", "se/click"}, {"id", "rain"}, {"loop", "1"}, {"gain", "500"}}));
    rig.run(tag("seplay", {{"file", "se/click"}, {"id", "bell"}}));
    EXPECT_EQ(rig.sound.effects().getGainOf(rig.sound.effectIds().at("rain"), CSoundManager::kSystemKey), 300);
    // Under "i", reportInfo writes the music's state, gain and pan and the effect count in size,
    // then fields per effect index. Index 0 is bell, playing once at the default gain of 1000, and
    // index 1 is rain.
    ASSERT_FALSE(rig.sound.reportInfo(nullptr, "i", variables));
    const std::pair<const char*, int> expected[] = {
        {"i.playing", 2}, {"i.gain", 900}, {"i.pan", 100}, {"i.size", 2},
        {"i.0.playing", 1}, {"i.0.gain", 1000}, {"i.1.playing", 2}, {"i.1.gain", 500}, {"i.1.pan", 0},
    };
    for (const auto& [name, value] : expected) EXPECT_EQ(variables.getInt(name), value) << name;
    EXPECT_EQ(variables.find("i.0.id")->toString(), "bell");
    const std::string rain = "rain", none = "none";
    // With an id, only that effect is reported. An unknown id gives playing 0 and writes no gain
    // variable.
    ASSERT_FALSE(rig.sound.reportInfo(&rain, "r", variables));
    EXPECT_EQ(variables.getInt("r.playing"), 2);
    EXPECT_EQ(variables.getInt("r.gain"), 500);
    ASSERT_FALSE(rig.sound.reportInfo(&none, "n", variables));
    EXPECT_EQ(variables.getInt("n.playing"), 0);
    EXPECT_EQ(variables.find("n.gain"), nullptr);

    // The per-frame sync applies s.segain.<id> and the master volumes.
    rig.sound.setChannelGain("rain", 800);
    // Music: gain 900 × 500 / 1000 = 450. Rain: script 500 × system 800 / 1000 × 1000 / 1000 =
    // 400. So the first argument scales music and the second scales effects.
    rig.sound.setVolumes(500, 1000);
    EXPECT_EQ(rig.sound.effects().player(rig.sound.effectIds().at("rain"))->getVolume(), 400);
    EXPECT_EQ(rig.sound.music().player(rig.sound.currentMusic())->getVolume(), 450);
}

// sstop, sefade on an unknown id and an empty frame all leave the device closed; the first seplay
// opens it.
TEST(SoundTags, NothingOpensTheDeviceUntilASoundPlays) {
    TagRig rig;
    rig.run(tag("sstop"));
    rig.run(tag("sefade", {{"id", "x"}, {"gain", "10"}}));
    rig.frame();
    EXPECT_FALSE(rig.device->isOpen());
    rig.run(tag("seplay", {{"file", "se/click"}}));
    EXPECT_TRUE(rig.device->isOpen());
}

}  // namespace
}  // namespace selvane
