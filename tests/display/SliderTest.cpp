/*
 * Drives CUISlider directly and through the slider tag of CSliderTags on a software renderer. The
 * fixture feeds pointer states to CDisplayManager::processEvents through a pointer source. The tag
 * reads and writes script variables through two lambdas over the variables map, so each test
 * scripts presses and drags frame by frame and then reads the stored value.
 */
#include <gtest/gtest.h>

#include <map>

#include "LayerTestSupport.h"
#include "display/CDisplayManager.h"
#include "display/CGdiRenderer.h"
#include "display/CSliderTags.h"
#include "display/CUISlider.h"
#include "display/ILayer.h"
#include "render/CImageLoaders.h"

namespace selvane {
namespace {

// A 240×120 screen; the track is 200×20 at (10, 20), the knob 20×20.
class SliderTest : public ::testing::Test {
protected:
    SliderTest() {
        renderer->initializeWithSize(240, 120);
        DisplaySettings settings;
        settings.width = 240, settings.height = 120;
        files->addPng("track.png", 200, 20, 1, 0xFF404040);
        files->addPng("knob.png", 20, 20, 1, 0xFFFFFFFF);
        // One pixel wider than the 200-wide track, for the case where the knob cannot fit.
        files->addPng("wide.png", 201, 20, 1, 0xFFFFFFFF);
        display = std::make_unique<CDisplayManager>(renderer, true, std::make_shared<CImageLoaders>(files), settings);
        display->setPointerSource([this] { return pointer; });
        tags = std::make_unique<CSliderTags>(
            *display, host,
            CSliderTags::Variables{[this](const std::string& n) { return variables[n]; },
                                   [this](const std::string& n, int v) { variables[n] = v; }});
    }
    // A valid horizontal slider over f.vol. The bad-slider cases remove or change one entry;
    // removing width is what leaves the orientation missing.
    LayerAttributes horizontal(int minimum, int maximum) {
        return {{"id", "volume"}, {"x", "10"}, {"y", "20"}, {"width", "1"}, {"background_path", "track.png"},
                {"controller_path", "knob.png"}, {"var_min", std::to_string(minimum)},
                {"var_max", std::to_string(maximum)}, {"var_name", "f.vol"}};
    }
    // Each call is one frame: the pointer source hands this state to processEvents, and pressed
    // stays false unless asked, so later frames are holds.
    void frame(float x, float y, bool held, bool pressed = false) {
        pointer = {x, y, false, held, pressed};
        display->processEvents();
    }

    std::shared_ptr<ImageFiles> files = std::make_shared<ImageFiles>();
    std::shared_ptr<CGdiRenderer> renderer = std::make_shared<CGdiRenderer>();
    std::unique_ptr<CDisplayManager> display;
    RecordingHost host;
    std::unique_ptr<CSliderTags> tags;
    std::map<std::string, int> variables;
    PointerState pointer;
};

TEST(Slider, TheKnobStartsWhereTheValueSitsOnTheTrack) {
    auto renderer = std::make_shared<CGdiRenderer>();
    renderer->initializeWithSize(240, 240);
    auto files = std::make_shared<ImageFiles>();
    files->addPng("track.png", 200, 20, 1, 0xFF404040);
    files->addPng("knob.png", 20, 20, 1, 0xFFFFFFFF);
    files->addPng("column.png", 20, 200, 1, 0xFF404040);
    struct Case { bool vertical; int value; float left, top; };
    // For horizontal value 50, the knob can travel 200 − 20 = 180 pixels, so its left is 10 + 180
    // × 50 / 100 = 100; value 0 leaves it at the track's left of 10. Vertically, the 200-high
    // column gives a top of 20 + 90 = 110.
    for (const Case& c : {Case{false, 50, 100, 20}, Case{false, 0, 10, 20}, Case{true, 50, 10, 110}}) {
        SCOPED_TRACE(c.vertical ? "vertical" : "horizontal");
        auto loaders = std::make_shared<CImageLoaders>(files);
        loaders->addLoader(std::make_shared<CPng>());
        CUISlider slider(renderer, loaders);
        SliderParameters p;
        p.x = 10;
        p.y = 20;
        (c.vertical ? p.vertical : p.horizontal) = true;
        p.background = std::string(c.vertical ? "column.png" : "track.png");
        p.controller = std::string("knob.png");
        p.minimum = 0;
        p.maximum = 100;
        p.value = c.value;
        p.onSlide = [](int) {};
        ASSERT_FALSE(slider.initialize(p));
        EXPECT_EQ(slider.controller()->getLeft(), c.left);
        EXPECT_EQ(slider.controller()->getTop(), c.top);
    }
}

TEST_F(SliderTest, DraggingTheKnobWritesTheValueClampedToTheTrack) {
    variables["f.vol"] = 50;
    ASSERT_FALSE(tags->slider(horizontal(0, 100)));
    frame(110, 25, true, true);  // press on the track: no value yet
    EXPECT_EQ(variables["f.vol"], 50);
    frame(300, 25, true);  // far right: the knob stops at the track's end
    EXPECT_EQ(variables["f.vol"], 100);
    frame(0, 90, true);  // far left and off the track, still dragging
    EXPECT_EQ(variables["f.vol"], 0);
    // Writing the variable behind the slider's back moves nothing until the pointer moves, so the
    // held pointer at the same spot leaves 7 in place.
    variables["f.vol"] = 7;
    frame(0, 90, true);  // the pointer did not move
    EXPECT_EQ(variables["f.vol"], 7);
    frame(0, 90, false);
    frame(300, 25, false);  // released: nothing moves
    EXPECT_EQ(variables["f.vol"], 7);
}

TEST_F(SliderTest, TheMiddleOfTheTrackIsTheMiddleOfTheRange) {
    variables["f.vol"] = 10;
    ASSERT_FALSE(tags->slider(horizontal(10, 20)));
    // A press at x 20 lies on the track and starts the drag without writing a value; only the
    // following move sets 15, the middle of 10 to 20.
    frame(20, 25, true, true);
    frame(109.5f, 25, true);  // knob centre at the track's middle
    EXPECT_EQ(variables["f.vol"], 15);
}

TEST_F(SliderTest, OnlyAPressOnTheTrackStartsADrag) {
    variables["f.vol"] = 50;
    ASSERT_FALSE(tags->slider(horizontal(0, 100)));
    frame(110, 80, true, true);  // pressed below the track
    frame(110, 25, true);        // moved onto it with the button held
    frame(200, 25, true);
    EXPECT_EQ(variables["f.vol"], 50);
}

TEST_F(SliderTest, BadSlidersAreRefusedAndLeaveTheOlderOneWorking) {
    variables["f.vol"] = 50;
    ASSERT_FALSE(tags->slider(horizontal(0, 100)));
    auto without = [&](const char* name) {
        LayerAttributes a = horizontal(0, 100);
        a.erase(a.find(name));
        return a;
    };
    auto with = [&](const char* name, const char* value, int minimum = 0, int maximum = 100) {
        LayerAttributes a = horizontal(minimum, maximum);
        a[name] = value;
        return a;
    };
    // Each case differs from the working slider in one attribute. With var_name rewritten to its
    // own value, the only change is the range 5 to 5.
    const std::vector<std::pair<const char*, LayerAttributes>> cases = {
        {"no orientation", without("width")},
        {"no variable", without("var_name")},
        {"no position", without("x")},
        {"an image that does not load", with("controller_path", "none.png")},
        {"an empty range", with("var_name", "f.vol", 5, 5)},
        {"a knob wider than the track", with("controller_path", "wide.png")},
    };
    for (const auto& [name, attributes] : cases) {
        SCOPED_TRACE(name);
        host.errors.clear();
        // Every refusal returns true and reports exactly one error, with the same message for all
        // cases.
        EXPECT_TRUE(tags->slider(attributes));
        EXPECT_EQ(host.errors, std::vector<std::string>{"パラメータが不足しているか、間違っています。"});
    }
    // A fresh press on the first slider's track still drags it to 100, so no refused tag replaced
    // or removed it.
    frame(110, 25, true, true);
    frame(300, 25, true);
    EXPECT_EQ(variables["f.vol"], 100) << "the first slider still works";

    tags->uidel({{"id", "volume"}});
    tags->uidel({{"id", "unknown"}});
    // Releasing first makes the next frame a new press rather than a continued hold.
    frame(0, 25, false);
    frame(110, 25, true, true);
    frame(0, 25, true);
    EXPECT_EQ(variables["f.vol"], 100) << "a deleted slider takes no drags";
}

}  // namespace
}  // namespace selvane
