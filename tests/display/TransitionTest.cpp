// Cross-fades and rule transitions through the trans tag, on fixed frames of
// the engine clock, composed by the software renderer.
#include <gtest/gtest.h>

#include "display/CDisplayManager.h"
#include "display/CGdiRenderer.h"
#include "display/CLayerTags.h"
#include "display/CTweenRegistry.h"
#include "display/RuleMask.h"
#include "render/CImageLoaders.h"
#include "render/CSurface.h"
#include "TestImageFiles.h"

namespace selvane {
namespace {

// With vague 64 and step 100, each expected value equals (164 − rule) × 2 clamped to 0..255: rule
// 100 gives 128, rule 37 gives 254, and rule 36 would give 256, so 255. With vague 0, a pixel is
// fully shown when its rule is at most the step and hidden above it.
TEST(RuleMask, CoverageRampsFromFullToNoneAcrossTheSoftEdge) {
    struct Case { int rule, vague, step, coverage; };
    const Case cases[] = {
        {36, 64, 100, 255}, {37, 64, 100, 254}, {100, 64, 100, 128}, {163, 64, 100, 2}, {164, 64, 100, 0},
        // A hard edge: shown up to the step itself.
        {100, 0, 100, 255}, {101, 0, 100, 0}, {0, 0, -1, 0}, {255, 0, 255, 255},
        // The ends of a tween from −vague to 255 + vague hide and show all.
        {0, 8, -8, 0}, {255, 8, 263, 255},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ruleCoverage(c.rule, c.vague, c.step), c.coverage) << c.rule << " " << c.vague << " " << c.step;
}

// Rule values 10 and 100 are at most step 100 and get full coverage; 200 gets none.
// computeRuleMask returns false after filling a target of the rule's size, writing the whole value
// into a plane but only the top byte into an alpha surface. It returns true for the 2-wide target
// that does not match the 3-wide rule.
TEST(RuleMask, PlanesOfBothWidthsAreFilledAndAMismatchedSizeIsRefused) {
    CSurface rule, plane, alpha, small;
    rule.create(3, 1, SurfaceFormatPlane, 0);
    rule.getLine(0)[0] = 10, rule.getLine(0)[1] = 100, rule.getLine(0)[2] = 200;
    plane.create(3, 1, SurfaceFormatPlane, 0);
    alpha.create(3, 1, SurfaceFormatAlpha, 0);
    alpha.fill(0x00123456);
    small.create(2, 1, SurfaceFormatPlane, 0);
    ASSERT_FALSE(computeRuleMask(rule, 0, 100, plane));
    ASSERT_FALSE(computeRuleMask(rule, 0, 100, alpha));
    EXPECT_EQ(plane.getPixel(0, 0), 255u);
    EXPECT_EQ(plane.getPixel(1, 0), 255u);
    EXPECT_EQ(plane.getPixel(2, 0), 0u);
    EXPECT_EQ(alpha.getPixel(1, 0), 0xFF123456u);  // only the alpha byte changes
    EXPECT_EQ(alpha.getPixel(2, 0), 0x00123456u);
    EXPECT_TRUE(computeRuleMask(rule, 0, 100, small));
}

// Records what the transition tag asks of the host: the clickable flag of each begun wait, how
// many waits ended and how many next-frame waits were requested. It answers the two skipping
// queries from fields a test can set.
class TransitionHost : public ILayerTagHost {
public:
    std::vector<std::string> errors;
    std::vector<bool> waits;  // clickable, per begun wait
    int ended = 0, nextFrames = 0;
    bool skipping = false, debugSkipping = false;
    void reportError(std::string_view m) override { errors.emplace_back(m); }
    void note(std::string_view) override {}
    bool isReplaying() const override { return false; }
    TextEncoding encoding() const override { return TextEncoding::Utf8; }
    void waitForTween() override {}
    void resumeFromTween() override {}
    void callLayerEvent(const std::string&, const std::string&, const std::string&) override {}
    void mousePosition(float& x, float& y) override { x = y = 0; }
    std::shared_ptr<IDisplayObject> messageLayerPage(std::string_view) override { return nullptr; }
    bool applyMessageLayerProperties(std::string_view, const LayerAttributes&) override { return false; }
    void attachMessageLayerTween(std::string_view, int) override {}
    std::set<int> takeMessageLayerTweens(std::string_view) override { return {}; }
    void beginTransitionWait(bool clickable) override { waits.push_back(clickable); }
    void endTransitionWait() override { ++ended; }
    void waitNextFrame() override { ++nextFrames; }
    bool isSkipping() const override { return skipping; }
    bool isDebugSkipping() const override { return debugSkipping; }
};

// A 16×8 game: a black page shown, a white page built on the back, and a
// rule whose value grows by 16 per column (0, 16, …, 240).
class TransitionTest : public ::testing::Test {
protected:
    // frameAt(1) renders the black page once before any test runs. A transition begun by a test
    // counts its time from the next frameAt, so time 1000 begun before frameAt(1000) ends at
    // frameAt(2000).
    TransitionTest() {
        renderer->initializeWithSize(16, 8);
        DisplaySettings settings;
        settings.width = 16, settings.height = 8;
        files->addPng("black.png", 16, 8, 1, 0xFF000000);
        files->addPng("white.png", 16, 8, 1, 0xFFFFFFFF);
        files->addPlane("columns.png", 16, 8, [](int x, int) { return x * 16; });
        // An 8×4 rule whose pixel (x, y) is x × 16 + y, smaller than the screen, for the tiling
        // test.
        files->addPlane("quarter.png", 8, 4, [](int x, int y) { return x * 16 + y; });
        // A colour image rather than a grey plane, for the rule-format error.
        files->addPng("colour.png", 16, 8, 2, 0xFF808080);
        display = std::make_unique<CDisplayManager>(renderer, true, std::make_shared<CImageLoaders>(files), settings);
        tags = std::make_unique<CLayerTags>(*display, tweens, history, host);
        run("lyc", {{"id", "bg"}, {"file", "black"}});
        display->flip();
        frameAt(1);
        run("lyc", {{"id", "bg"}, {"file", "white"}});
    }

    // Finds the named handler in the CLayerTags table and calls it as a member of tags, returning
    // its result, where true means failure. An unknown name fails the test and also returns true.
    bool run(std::string_view name, LayerAttributes a) {
        for (const auto& [tag, handler] : CLayerTags::handlers())
            if (tag == name) return ((*tags).*handler)(a);
        ADD_FAILURE() << "no tag " << name;
        return true;
    }
    // One engine frame at `now` ms: tweens, events, composition.
    void frameAt(std::uint32_t now) {
        // Tweens advance first so that events and composition see this frame's values.
        tweens.advance(now);
        display->processEvents();
        display->renderFrame();
    }
    // The red byte, bits 16 to 23, of a pixel in the renderer's back buffer.
    int red(int x, int y) { return static_cast<int>((renderer->getBackBuffer().getPixel(x, y) >> 16) & 0xFF); }

    std::shared_ptr<test::ImageFiles> files = std::make_shared<test::ImageFiles>();
    std::shared_ptr<CGdiRenderer> renderer = std::make_shared<CGdiRenderer>();
    std::unique_ptr<CDisplayManager> display;
    CTweenRegistry tweens;
    CLayerHistory history;
    TransitionHost host;
    std::unique_ptr<CLayerTags> tags;
};

TEST_F(TransitionTest, CrossFadeIsHalfWayAtHalfTimeAndFlipsWhenItEnds) {
    ASSERT_FALSE(run("trans", {{"type", "1"}, {"time", "1000"}}));
    // Without an input attribute, the wait may be ended by a click.
    EXPECT_EQ(host.waits, std::vector<bool>{true});
    frameAt(1000);
    EXPECT_EQ(red(5, 5), 0);
    frameAt(1500);
    // Half of the 1000 ms has passed, so the transition layer sits at alpha 0.5, and black under
    // half white reads about 128.
    EXPECT_FLOAT_EQ(display->getTransitionLayer()->getAlpha(), 0.5f);
    EXPECT_NEAR(red(5, 5), 128, 1);
    EXPECT_EQ(host.ended, 0);
    frameAt(2000);
    EXPECT_EQ(display->getTransitionState(), TransitionNone);
    EXPECT_EQ(host.ended, 1);
    EXPECT_EQ(red(5, 5), 255);
    // The new picture is the shown page now, not just drawn over the old.
    frameAt(2100);
    EXPECT_EQ(red(0, 0), 255);
}

TEST_F(TransitionTest, HardRuleShowsTheNewPictureWhereTheRuleIsAtMostTheStep) {
    // Time 255 moves the step by one per ms from 0. So frameAt(1100) is step 100, and columns 0 to
    // 6, whose rules 0 to 96 are at most 100, show white.
    ASSERT_FALSE(run("trans", {{"type", "2"}, {"time", "255"}, {"rule", "columns"}}));
    EXPECT_EQ(display->getTransitionState(), TransitionRule);
    frameAt(1000);
    // Masked pixels go through the blend, whose full coverage gives 254.
    for (int x = 0; x < 16; ++x) EXPECT_NEAR(red(x, 3), x == 0 ? 255 : 0, 1) << x;  // step 0: rule 0 only
    frameAt(1100);  // step 100
    EXPECT_EQ(display->getTransitionStep(), 100);
    for (int x = 0; x < 16; ++x) EXPECT_NEAR(red(x, 3), x * 16 <= 100 ? 255 : 0, 1) << x;
    frameAt(1255);
    EXPECT_EQ(display->getTransitionState(), TransitionNone);
    for (int x = 0; x < 16; ++x) EXPECT_EQ(red(x, 3), 255) << x;
}

TEST_F(TransitionTest, SoftRuleBlendsAcrossTheVague) {
    // vague 64: the step runs from −64 to 319 over 383 ms.
    ASSERT_FALSE(run("trans", {{"type", "2"}, {"time", "383"}, {"rule", "columns"}, {"vague", "64"}}));
    // Starts the step at −64; 164 ms later it reaches 100.
    frameAt(1000);
    frameAt(1164);  // step 100
    ASSERT_EQ(display->getTransitionStep(), 100);
    // Column 2 (32) is fully in, 6 (96) at (164 − 96) × 2 = 136, 11 (176) out.
    EXPECT_NEAR(red(2, 0), 255, 1);
    EXPECT_NEAR(red(6, 0), 136, 1);
    EXPECT_EQ(red(11, 0), 0);
}

TEST_F(TransitionTest, ANegativeVagueActsAsAHardEdgeNotAsAPlainMask) {
    // Vague −20 comes back from the layer as 0, so column 15 with rule 240 stays black at step
    // 100.
    ASSERT_FALSE(run("trans", {{"type", "2"}, {"time", "255"}, {"rule", "columns"}, {"vague", "-20"}}));
    frameAt(1000);
    frameAt(1100);
    int vague = 0, step = 0;
    display->getTransitionLayer()->getMaskTransition(vague, step);
    EXPECT_EQ(vague, 0);
    EXPECT_EQ(red(15, 0), 0);  // a plain mask would show 240 / 255 of white here
}

TEST_F(TransitionTest, ASmallRuleIsRepeatedOverTheScreen) {
    // The rule surface is screen-sized and tiles the 8×4 image: (9, 1) reads quarter's (1, 1) =
    // 17, and (15, 7) reads (7, 3) = 115.
    ASSERT_FALSE(run("trans", {{"type", "2"}, {"time", "100"}, {"rule", "quarter"}, {"input", "0"}}));
    auto& rule = *display->getRuleSurface();
    ASSERT_EQ(rule.getWidth(), 16);
    ASSERT_EQ(rule.getHeight(), 8);
    rule.lock();
    for (auto [x, y] : {std::pair{0, 0}, {9, 1}, {3, 6}, {15, 7}}) EXPECT_EQ(rule.getPixel(x, y), (x % 8) * 16u + y % 4u);
}

TEST_F(TransitionTest, BadRulesAreReportedAndChangeNothing) {
    struct Case { const char* rule; const char* message; };
    const Case cases[] = {
        {"missing", "エクスターナルトランジション用のルール画像が読み込めません。"},
        {"colour", "エクスターナルトランジション用のルール画像のフォーマットがグレースケールではありません。"},
    };
    for (const auto& c : cases) {
        host.errors.clear();
        // A missing file and a colour image each make the tag return true with its own single
        // message, begin no wait and leave the state at none.
        EXPECT_TRUE(run("trans", {{"type", "2"}, {"time", "100"}, {"rule", c.rule}}));
        EXPECT_EQ(host.errors, std::vector<std::string>{c.message});
        EXPECT_EQ(display->getTransitionState(), TransitionNone);
        EXPECT_TRUE(host.waits.empty());
        frameAt(1000);
        EXPECT_EQ(red(5, 5), 0);  // the old picture, no flip
    }
}

TEST_F(TransitionTest, TheInputAttributeChoosesWhetherAClickMayFinish) {
    struct Case { const char* input; bool skipping; bool clickable; };
    const Case cases[] = {
        {nullptr, false, true}, {"1", false, true}, {"0", false, false}, {"0", true, false},
        {"2", false, false}, {"2", true, true},
    };
    // Absent or 1 always allows a click, 0 never does even while skipping, and 2 allows one only
    // while the host is skipping.
    for (const auto& c : cases) {
        host.waits.clear();
        host.skipping = c.skipping;
        LayerAttributes a{{"type", "1"}, {"time", "500"}};
        if (c.input) a.emplace("input", c.input);
        run("trans", a);
        EXPECT_EQ(host.waits, std::vector<bool>{c.clickable}) << (c.input ? c.input : "absent") << c.skipping;
    }
}

TEST_F(TransitionTest, FinishingEarlyShowsTheNewPictureAndEndsTheWait) {
    run("trans", {{"type", "2"}, {"time", "5000"}, {"rule", "columns"}});
    frameAt(1000);
    // Finishing while the step is still near 0 ends the wait once and clears the state. The next
    // frame shows white at column 15, whose rule 240 the step had not reached.
    tags->finishTransition();
    EXPECT_EQ(host.ended, 1);
    EXPECT_EQ(display->getTransitionState(), TransitionNone);
    frameAt(1016);
    EXPECT_EQ(red(15, 7), 255);
    tags->finishTransition();  // nothing runs any more
    EXPECT_EQ(host.ended, 1);
}

TEST_F(TransitionTest, AFlipDuringARuleTransitionRemovesTheMaskAtOnce) {
    run("trans", {{"type", "2"}, {"time", "1000"}, {"rule", "columns"}});
    frameAt(1000);
    frameAt(1100);
    // Flipping at step 100 drops the mask at once, so column 15, rule 240, is white on the next
    // frame although the step never reached it.
    run("flip", {});
    EXPECT_EQ(display->getTransitionLayer()->getMask(), nullptr);
    frameAt(1116);
    EXPECT_EQ(red(15, 0), 255);
    // The tween's own end later flips again and releases the runner.
    frameAt(2000);
    EXPECT_EQ(host.ended, 1);
    EXPECT_EQ(red(15, 0), 255);
}

TEST_F(TransitionTest, InstantFlipsZeroTimesAndDebugSkips) {
    // Type 0 flips and lets the script go on next frame.
    run("trans", {{"type", "0"}});
    // Type 0 asks for exactly one next-frame wait.
    EXPECT_EQ(host.nextFrames, 1);
    frameAt(1000);
    EXPECT_EQ(red(3, 3), 255);
    // A missing time ends at the first update.
    run("lyc", {{"id", "bg"}, {"file", "black"}});
    run("trans", {{"type", "1"}});
    // The first frame after a timeless trans ends the wait and shows black, the page built just
    // before.
    frameAt(1016);
    EXPECT_EQ(host.ended, 1);
    EXPECT_EQ(red(3, 3), 0);
    // A debug fast-forward passes over the tag, flip included; an unknown
    // type does nothing either.
    run("lyc", {{"id", "bg"}, {"file", "white"}});
    host.debugSkipping = true;
    run("trans", {{"type", "0"}});
    host.debugSkipping = false;
    run("trans", {{"type", "3"}});
    frameAt(1032);
    EXPECT_EQ(red(3, 3), 0);
    // Still 1: neither the debug-skipped type 0 nor the unknown type 3 asked for a next frame, and
    // the white page built before them was never flipped in.
    EXPECT_EQ(host.nextFrames, 1);
}

}  // namespace
}  // namespace selvane
