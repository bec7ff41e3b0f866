/*
 * Tests animation layers in two ways. A CAnimationLayer is driven directly by a FrameClock, and
 * the frame key it shows must follow the clock through loops, pauses and end markers. Animations
 * are also built from anime tags (init, add, end) on a full CDisplayManager, using a software
 * renderer and in-memory PNG files. The AnimeTagsTest fixture wires CLayerTags and CAnimeTags to
 * one display, layer history and recording host, and CAnimeTags deletes layers through
 * CLayerTags::lydel. Tests move the display clock, process events and render, then check
 * back-buffer pixels, frame surfaces, the surface manager's in-use set and the recorded tag
 * history.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "LayerTestSupport.h"
#include "display/CAnimationLayer.h"
#include "display/CAnimeTags.h"
#include "display/CDisplayManager.h"
#include "display/CGdiRenderer.h"
#include "display/CLayerTags.h"
#include "display/CTweenRegistry.h"
#include "render/CImageLoaders.h"
#include "render/CSurfaceManager.h"

namespace selvane {
namespace {

// One timeline scenario, checked by advancing the clock to each listed time in order and comparing
// the key shown.
struct TimelineCase {
    const char* name;
    // The value is passed straight to setLoopCount; the cases treat −1 as looping without end.
    int loops;  // −1: the loop attribute absent
    bool endMarker;
    std::vector<std::pair<std::uint32_t, int>> timesAndKeys;  // clock → frame key shown
};

// Frames at 0, 100 and 200 ms and (mostly) an end marker at 300.
TEST(AnimationLayer, TheFrameShownFollowsTheEngineClockThroughLoopsAndPauses) {
    // Traced for the endless case: the first advance at 5000 starts the cycle, 5250 is 250 into it
    // (frame 200), 5320 is 320 mod 300 = 20 (frame 0), and 5599 is 299 (frame 200). With one loop
    // left, the second cycle ends at 600, so 620 stays on 200. A pause to 1150 is 1150 − 900 =
    // 250, which shows frame 200.
    const std::vector<TimelineCase> cases = {
        {"endless: the cycle starts again at the marker", -1, true, {{5000, 0}, {5250, 200}, {5320, 0}, {5599, 200}}},
        {"one more cycle, then the last frame stays", 1, true, {{0, 0}, {250, 200}, {320, 0}, {550, 200}, {620, 200}, {2000, 200}}},
        {"no further cycle: the last frame stays from its time on", 0, true, {{0, 0}, {200, 200}, {320, 200}}},
        {"a long pause catches up over whole cycles", -1, true, {{0, 0}, {1000, 100}, {1150, 200}}},
        {"a pause longer than the loops left ends on the last frame", 2, true, {{0, 0}, {100000, 200}}},
        {"without an end marker the last frame stays", -1, false, {{0, 0}, {99, 0}, {5000, 200}}},
    };
    // Each case gets a new clock and animation, so no start time carries over from the previous
    // case.
    for (const TimelineCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto clock = std::make_shared<FrameClock>();
        CAnimationLayer animation(clock);
        animation.setFirstFrame(std::make_shared<CPlainDisplayObject>());
        animation.setFrame(std::make_shared<CPlainDisplayObject>(), 100);
        animation.setFrame(std::make_shared<CPlainDisplayObject>(), 200);
        // A null frame at 300 marks where the cycle ends, so with the marker the cycle is 300 ms
        // long.
        if (c.endMarker) animation.setFrame(nullptr, 300);
        animation.setLoopCount(c.loops);
        for (const auto& [time, key] : c.timesAndKeys) {
            clock->now = time;
            animation.advance();
            EXPECT_EQ(animation.getCurrentKey(), key) << "at " << time;
        }
    }
}

// With a 1 ms cycle, 4,000,000,000 ms is a whole number of cycles, so key 0 is expected; the value
// still fits in std::uint32_t.
TEST(AnimationLayer, AVeryShortCycleAfterAVeryLongPauseIsCaughtUpAtOnce) {
    auto clock = std::make_shared<FrameClock>();
    CAnimationLayer animation(clock);
    animation.setFirstFrame(std::make_shared<CPlainDisplayObject>());
    animation.setFrame(nullptr, 1);
    animation.advance();
    clock->now = 4'000'000'000u;  // 46 days: four thousand million cycles
    animation.advance();
    EXPECT_EQ(animation.getCurrentKey(), 0);
}

// The constructor uses power saving 1, so composed frames are counted only when something changes.
// The anime tags delete layers through layerTags->lydel, so both tag sets share the same history.
class AnimeTagsTest : public ::testing::Test {
protected:
    AnimeTagsTest() {
        renderer->initializeWithSize(32, 32);
        DisplaySettings settings;
        settings.width = settings.height = 32;
        settings.powerSaving = 1;
        // Two 8 × 8 images in one colour each, so any pixel of a frame tells which file it shows.
        files->addPng("red.png", 8, 8, 1, 0xFFFF0000);
        files->addPng("blue.png", 8, 8, 1, 0xFF0000FF);
        display = std::make_unique<CDisplayManager>(renderer, true, std::make_shared<CImageLoaders>(files), settings);
        layerTags = std::make_unique<CLayerTags>(*display, tweens, history, host);
        anime = std::make_unique<CAnimeTags>(*display, history, host,
                                             [this](const LayerAttributes& a) { return layerTags->lydel(a); });
    }
    // Sets the display clock, runs one event and render pass, and reads pixel (4, 4) without its
    // alpha byte. That pixel lies inside an 8 × 8 frame placed at the origin.
    std::uint32_t pixelAt(std::uint32_t time) {
        display->getClock()->now = time;
        display->processEvents();
        display->renderFrame();
        return renderer->getBackBuffer().getPixel(4, 4) & 0xFFFFFFu;
    }

    // Returns null when the id has no layer or its back page is not an animation.
    std::shared_ptr<CAnimationLayer> animationAt(const std::string& id) {
        auto node = display->getRoot()->findLayer(id);
        return node ? std::dynamic_pointer_cast<CAnimationLayer>(node->peekBackPage()) : nullptr;
    }
    // The first pixel of each frame's image, by key.
    std::map<int, std::uint32_t> framePixels(const std::string& id) {
        std::map<int, std::uint32_t> pixels;
        for (const auto& [key, frame] : animationAt(id)->getFrames()) {
            const auto surface = frame ? std::dynamic_pointer_cast<ILayer>(frame)->getSurface() : nullptr;
            if (surface && surface->getBytesPerPixel() == 4) pixels[key] = surface->getPixel(0, 0);
        }
        return pixels;
    }
    // Anime tags are listed by their mode and other tags by their name, so a list can read like
    // init, add, lyedit.
    std::vector<std::string> historyModes(const std::string& id) {
        std::vector<std::string> modes;
        if (const auto* tags = history.find(id))
            for (const auto& tag : *tags) modes.push_back(tag.name == "anime" ? tag.attributes.at("mode") : tag.name);
        return modes;
    }

    std::shared_ptr<ImageFiles> files = std::make_shared<ImageFiles>();
    std::shared_ptr<CGdiRenderer> renderer = std::make_shared<CGdiRenderer>();
    std::unique_ptr<CDisplayManager> display;
    CTweenRegistry tweens;
    CLayerHistory history;
    RecordingHost host;
    std::unique_ptr<CLayerTags> layerTags;
    std::unique_ptr<CAnimeTags> anime;
};

// Red shows at 0 and blue at 100, and the cycle ends at 200. The clock starts when the flipped
// animation is first rendered at 1000. 1120 is 120 into the cycle (blue, one new composition), and
// 1210 is 210 mod 200 = 10 (red again).
TEST_F(AnimeTagsTest, AnAnimationBuiltByTagsStartsWhenShownAndRedrawsOnlyWhenItsFrameChanges) {
    EXPECT_FALSE(anime->anime({{"id", "a"}, {"mode", "init"}, {"file", "red.png"}}));
    EXPECT_FALSE(anime->anime({{"id", "a"}, {"mode", "add"}, {"file", "blue.png"}, {"time", "100"}}));
    EXPECT_FALSE(anime->anime({{"id", "a"}, {"mode", "end"}, {"time", "200"}}));
    pixelAt(0);
    layerTags->flip({});
    EXPECT_EQ(pixelAt(1000), 0xFF0000u) << "the animation starts when it is first shown";
    const auto composed = display->getComposedFrames();
    EXPECT_EQ(pixelAt(1050), 0xFF0000u);
    EXPECT_EQ(display->getComposedFrames(), composed) << "power saving: nothing changed, nothing composed";
    EXPECT_EQ(pixelAt(1120), 0x0000FFu);
    EXPECT_EQ(display->getComposedFrames(), composed + 1);
    EXPECT_EQ(pixelAt(1210), 0xFF0000u);

    std::vector<std::string> names;
    for (const auto& tag : *history.find("a")) names.push_back(tag.attributes.at("mode"));
    EXPECT_EQ(names, (std::vector<std::string>{"init", "add", "end"}));
    // Deleting the layer through lydel also drops its tag history.
    EXPECT_FALSE(layerTags->lydel({{"id", "a"}}));
    EXPECT_EQ(history.find("a"), nullptr);
}

// The add at time 0 is dropped, so key 0 keeps the red init frame. The second add at 50 replaces
// the first, which leaves exactly two frames.
TEST_F(AnimeTagsTest, FramesAtTimeZeroAreIgnoredAndASecondFrameAtATimeReplacesTheFirst) {
    anime->anime({{"id", "a"}, {"mode", "init"}, {"file", "red.png"}, {"loop", "3"}});
    anime->anime({{"id", "a"}, {"mode", "add"}, {"file", "blue.png"}, {"time", "0"}});
    anime->anime({{"id", "a"}, {"mode", "add"}, {"file", "blue.png"}, {"time", "50"}});
    anime->anime({{"id", "a"}, {"mode", "add"}, {"file", "red.png"}, {"time", "50"}, {"left", "3"}});
    auto animation = std::dynamic_pointer_cast<CAnimationLayer>(display->getRoot()->findLayer("a")->peekBackPage());
    ASSERT_TRUE(animation);
    const auto& frames = animation->getFrames();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames.at(50)->getLeft(), 3.0f);
    // The anchor is half the 8-pixel frame width.
    EXPECT_EQ(frames.at(0)->getAnchorX(), 4.0f) << "frames turn about their centre";
    EXPECT_EQ(animation->getWidth(), 8.0f);
}

// The layer made by lyc is a plain layer, so an add aimed at it is refused as not being an
// animation.
TEST_F(AnimeTagsTest, RefusalsNameTheirCause) {
    layerTags->lyc({{"id", "plain"}, {"width", "2"}, {"height", "2"}, {"color", "FFFFFF"}});
    const std::vector<std::pair<LayerAttributes, std::string>> cases = {
        {{{"id", "plain"}, {"mode", "add"}, {"file", "red.png"}, {"time", "10"}}, "指定されたアニメーションが見つかりません。"},
        {{{"id", "none"}, {"mode", "end"}, {"time", "10"}}, "指定されたアニメーションが見つかりません。"},
        {{{"id", "a"}, {"mode", "start"}, {"file", "red.png"}}, "modeパラメータが不正です。"},
        {{{"id", "a"}, {"mode", "init"}, {"file", "green.png"}}, "指定されたファイルは見つからないか、非対応形式です。"},
        {{{"id", "a"}, {"mode", "init"}, {"file", "red.png"}, {"mask", "none.png"}},
         "指定されたファイルは見つからないか、非対応形式です。"},
    };
    // Each refusal returns true, and the host records exactly one message. No case may create
    // layer a.
    for (const auto& [attributes, message] : cases) {
        host.errors.clear();
        EXPECT_TRUE(anime->anime(attributes));
        EXPECT_EQ(host.errors, std::vector<std::string>{message});
    }
    EXPECT_EQ(display->getRoot()->findLayer("a"), nullptr);
}

// Every frame is edited, frames sharing an image included; other layers
// showing the same images and the images loaded afresh stay as they were.
TEST_F(AnimeTagsTest, LyeditChangesEveryFrameButNoOtherLayer) {
    // A plain layer shows the same red image, so the test can prove lyedit does not reach it.
    layerTags->lyc({{"id", "plain"}, {"file", "red.png"}});
    anime->anime({{"id", "a"}, {"mode", "init"}, {"file", "red.png"}});
    anime->anime({{"id", "a"}, {"mode", "add"}, {"file", "blue.png"}, {"time", "100"}});
    anime->anime({{"id", "a"}, {"mode", "add"}, {"file", "red.png"}, {"time", "200"}});
    anime->anime({{"id", "a"}, {"mode", "end"}, {"time", "300"}});
    EXPECT_FALSE(layerTags->lyedit({{"id", "a"}, {"mode", "negative"}}));
    // Negative inverts RGB and keeps alpha: red becomes 0xFF00FFFF and blue becomes 0xFFFFFF00.
    // Frames 0 and 200 share red.png and both end up inverted exactly once, because inverting
    // twice would show red again.
    EXPECT_EQ(framePixels("a"), (std::map<int, std::uint32_t>{{0, 0xFF00FFFF}, {100, 0xFFFFFF00}, {200, 0xFF00FFFF}}));
    auto plain = std::dynamic_pointer_cast<ILayer>(display->getRoot()->findLayer("plain")->peekBackPage());
    EXPECT_EQ(plain->getSurface()->getPixel(0, 0), 0xFFFF0000u);
    for (const char* name : {"red.png", "blue.png"}) {
        // Each image is fetched again from the surface manager to check the cached original stayed
        // unchanged, and it is released afterwards so the in-use count is as before.
        const auto fresh = display->getSurfaceManager()->getSurface(name);
        EXPECT_EQ(fresh->getPixel(0, 0), std::string(name) == "red.png" ? 0xFFFF0000u : 0xFF0000FFu) << name;
        display->getSurfaceManager()->release(fresh);
    }
    EXPECT_EQ(historyModes("a"), (std::vector<std::string>{"init", "add", "add", "end", "lyedit"}));
}

// One frame that cannot be edited stops the tag before any frame changes.
TEST_F(AnimeTagsTest, LyeditRefusesAnAnimationWithAFrameItCannotEdit) {
    // The test sets one broken frame straight into the animation at key 100, bypassing the tags:
    // first a frame with no surface, then one with a plane-format surface.
    auto plane = renderer->createSurface();
    ASSERT_FALSE(plane->create(8, 8, SurfaceFormatPlane, 0));
    const std::vector<std::pair<std::shared_ptr<ISurface>, std::string>> cases = {
        {nullptr, "このアニメーションレイヤーにはサーフェイスが含まれていないフレームがあります。"},
        {plane, "このアニメーションレイヤーにはピクセル操作できないフレームがあります。"},
    };
    for (const auto& [surface, message] : cases) {
        anime->anime({{"id", "a"}, {"mode", "init"}, {"file", "red.png"}});
        auto frame = renderer->createLayer();
        frame->setSurface(surface);
        animationAt("a")->setFrame(frame, 100);
        host.errors.clear();
        EXPECT_TRUE(layerTags->lyedit({{"id", "a"}, {"mode", "negative"}}));
        EXPECT_EQ(host.errors, std::vector<std::string>{message});
        // Frame 0 is still plain red, so the refusal came before any frame was inverted.
        EXPECT_EQ(framePixels("a")[0], 0xFFFF0000u) << message;
    }
}

// Two frames showing red.png still count as one entry in the in-use set, and deleting the layer
// empties it.
TEST_F(AnimeTagsTest, FramesGiveTheirImagesBackWhenTheAnimationGoes) {
    anime->anime({{"id", "a"}, {"mode", "init"}, {"file", "red.png"}});
    anime->anime({{"id", "a"}, {"mode", "add"}, {"file", "red.png"}, {"time", "100"}});
    EXPECT_EQ(display->getSurfaceManager()->inUse().count("red.png"), 1u);
    layerTags->lydel({{"id", "a"}});
    EXPECT_EQ(display->getSurfaceManager()->inUse().count("red.png"), 0u);
}

// A debug fast-forward loads no image and builds no timeline, but keeps the
// tags, so a save made after it still rebuilds the animation.
TEST_F(AnimeTagsTest, ADebugFastForwardLeavesAnEmptyLayerAndKeepsTheHistory) {
    // While the host reports debug skipping, nothing is loaded: even missing.png raises no error,
    // and the layer stays a plain image layer with no surface.
    host.debugSkipping = true;
    EXPECT_FALSE(anime->anime({{"id", "a"}, {"mode", "init"}, {"file", "red.png"}}));
    EXPECT_FALSE(anime->anime({{"id", "a"}, {"mode", "add"}, {"file", "missing.png"}, {"time", "100"}}));
    EXPECT_FALSE(anime->anime({{"id", "a"}, {"mode", "end"}, {"time", "200"}}));
    EXPECT_TRUE(host.errors.empty());
    auto node = display->getRoot()->findLayer("a");
    ASSERT_TRUE(node);
    auto layer = std::dynamic_pointer_cast<ILayer>(node->peekBackPage());
    ASSERT_TRUE(layer) << "an image layer, not an animation";
    EXPECT_EQ(layer->getSurface(), nullptr);
    EXPECT_TRUE(display->getSurfaceManager()->inUse().empty());
    EXPECT_EQ(historyModes("a"), (std::vector<std::string>{"init", "add", "end"}));
    // An add for an id that never had an init is dropped entirely.
    EXPECT_FALSE(anime->anime({{"id", "b"}, {"mode", "add"}, {"file", "red.png"}, {"time", "100"}}));
    EXPECT_EQ(history.find("b"), nullptr) << "no history begins with a frame";
}

}  // namespace
}  // namespace selvane
