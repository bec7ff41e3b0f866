/*
 * Tests CDisplayManager on a software CGdiRenderer. It covers how the game picture is scaled and
 * centred in the window, with black or picture-filled border bars. It also covers how a flipped
 * layer tree is composed onto the back buffer, when power saving skips composition, cross-fades,
 * PNG screenshots, and an overlay that reaches the presenter but not captured screens. Layers set
 * on the root appear only after flip, followed by processEvents and then renderFrame. One scene is
 * also composed through a headless window and an SDL desktop window, and both runs must give the
 * same pixels.
 */
#include <gtest/gtest.h>

#include <map>
#include <span>

#include "../render/MemoryImageFiles.h"
#include "display/CDisplayManager.h"
#include "display/CGdiRenderer.h"
#include "display/CLayer.h"
#include "display/CSelvaneLayer.h"
#include "platform/IFramePresenter.h"
#include "platform/IPlatformWindow.h"
#include "render/CImageLoaders.h"
#include "render/CPng.h"
#include "render/IImageFileSource.h"
#include "render/CSurface.h"
#include "support/TempDir.h"
#include "TestImageFiles.h"

namespace selvane {
namespace {

// Builds a manager with no image loaders, so these tests draw only surfaces they build themselves.
std::unique_ptr<CDisplayManager> display(int windowWidth, int windowHeight, DisplaySettings settings) {
    auto renderer = std::make_shared<CGdiRenderer>();
    renderer->initializeWithSize(windowWidth, windowHeight);
    return std::make_unique<CDisplayManager>(renderer, true, nullptr, settings);
}

DisplaySettings game(int width, int height, bool sideCut = false) {
    DisplaySettings s;
    s.width = width, s.height = height, s.sideCut = sideCut;
    return s;
}

// The game is 1280 × 720. A 1600 × 900 window scales by 1.25 both ways. A 1280 × 1024 window keeps
// scale 1 and centres vertically at (1024 − 720) / 2 = 152, with bars of 1280 × 152 above and
// below. With side cut, the height sets the scale to about 1.42, so the 1820-pixel width overflows
// and the sides are cut. A 1920 × 720 window leaves bars of 320 × 720 on each side.
TEST(CDisplayManagerTest, LayoutScalesCentresAndAddsBars) {
    struct Case {
        int windowWidth, windowHeight;
        bool sideCut;
        float scale, offsetX, offsetY;
        bool borders;
        int barWidth, barHeight;
    };
    const Case cases[] = {
        {1280, 720, false, 1.0f, 0, 0, false, 0, 0},
        {1600, 900, false, 1.25f, 0, 0, false, 0, 0},
        {1280, 1024, false, 1.0f, 0, 152, true, 1280, 152},
        {1280, 1024, true, 1024.0f / 720.0f, (1280 - 1280 * (1024.0f / 720.0f)) * 0.5f, 0, false, 0, 0},
        {1920, 720, false, 1.0f, 320, 0, true, 320, 720},
    };
    for (const Case& c : cases) {
        auto d = display(c.windowWidth, c.windowHeight, game(1280, 720, c.sideCut));
        SCOPED_TRACE(testing::Message() << c.windowWidth << "x" << c.windowHeight << (c.sideCut ? " side-cut" : ""));
        EXPECT_FLOAT_EQ(d->getScale(), c.scale);
        EXPECT_FLOAT_EQ(d->getOffsetX(), c.offsetX);
        EXPECT_FLOAT_EQ(d->getOffsetY(), c.offsetY);
        EXPECT_EQ(d->bordersVisible(), c.borders);
        if (!c.borders) continue;
        const auto bar = d->getBorderLayer(0)->getSurface();
        EXPECT_EQ(bar->getWidth(), c.barWidth);
        EXPECT_EQ(bar->getHeight(), c.barHeight);
        // The second bar sits at the far edge. For top and bottom bars its top is 1024 − 152 =
        // 872; for side bars its left is 1920 − 320 = 1600.
        EXPECT_EQ(d->getBorderLayer(1)->getLeft() + d->getBorderLayer(1)->getTop(),
                  static_cast<float>(c.barWidth == c.windowWidth ? c.windowHeight - c.barHeight : c.windowWidth - c.barWidth));
    }
}

std::shared_ptr<CSurface> solid(int w, int h, std::uint32_t colour) {
    auto s = std::make_shared<CSurface>();
    s->create(w, h, 1, 0);
    s->fill(colour);
    return s;
}

using MemoryFiles = test::MemoryImageFiles;

// A 32 × 16 game in a 64 × 16 window leaves 16-pixel bars on each side, and pixels (3, 8) and (60,
// 8) fall in the left and right bars. The name side is found as side.png.
TEST(CDisplayManagerTest, SidePictureFillsTheBarsAndAMissingOneLeavesThemBlack) {
    auto files = std::make_shared<MemoryFiles>();
    CSurface picture;
    picture.create(2, 2, 1, 0);
    picture.fill(0xFF3366CC);
    // Save returns false on success, the same convention as the other calls checked with
    // ASSERT_FALSE.
    ASSERT_FALSE(CPng::save(picture, files->files["side.png"], 6));
    auto renderer = std::make_shared<CGdiRenderer>();
    renderer->initializeWithSize(64, 16);
    DisplaySettings settings = game(32, 16);
    settings.sidePicture = "side";
    CDisplayManager d(renderer, true, std::make_shared<CImageLoaders>(files), settings);
    d.processEvents(), d.renderFrame();
    ASSERT_TRUE(d.bordersVisible());
    EXPECT_EQ(renderer->getBackBuffer().getPixel(3, 8), 0xFF3366CCu);
    EXPECT_EQ(renderer->getBackBuffer().getPixel(60, 8), 0xFF3366CCu);

    settings.sidePicture = "missing";
    // A second manager on the same renderer. When the picture cannot be found, the bars are drawn
    // black.
    CDisplayManager black(renderer, true, std::make_shared<CImageLoaders>(files), settings);
    black.processEvents(), black.renderFrame();
    EXPECT_EQ(renderer->getBackBuffer().getPixel(3, 8), 0xFF000000u);
}

TEST(CDisplayManagerTest, FramesComposeTheFlippedTreeThroughTheScreenMatrixWithBars) {
    // A 32 × 16 game in a 64 × 48 window: scale 2, bars of 8 above and below.
    auto d = display(64, 48, game(32, 16));
    auto bg = CSelvaneLayer::createImage(d->getRenderer(), nullptr);
    bg->setSurface(solid(32, 16, 0xFF00FF00));
    d->getRoot()->setNode("bg", bg);
    d->processEvents();
    d->renderFrame();
    auto& screen = dynamic_cast<CGdiRenderer&>(*d->getRenderer()).getBackBuffer();
    // Before the flip, nothing is composed and the screen stays all zero, alpha included.
    EXPECT_EQ(screen.getPixel(30, 20), 0u);  // not flipped yet: cleared screen
    d->flip();
    d->processEvents();
    d->renderFrame();
    EXPECT_EQ(screen.getPixel(0, 0), 0xFF000000u);   // bar
    EXPECT_EQ(screen.getPixel(0, 47), 0xFF000000u);  // bar
    // Screen pixel (30, 20) maps to game pixel (15, 6) at scale 2 with the 8-pixel top bar.
    EXPECT_EQ(screen.getPixel(30, 20) & 0x00FFFFFF, 0x0000FF00u);
}

TEST(CDisplayManagerTest, PowerSavingComposesOnlyWhenSomethingChanged) {
    DisplaySettings settings = game(32, 16);
    settings.powerSaving = 1;
    auto d = display(32, 16, settings);
    auto bg = CSelvaneLayer::createImage(d->getRenderer(), nullptr);
    bg->setSurface(solid(32, 16, 0xFF112233));
    d->getRoot()->setNode("bg", bg);
    d->flip();
    // Five passes let the first flip's compositions finish before the count is taken.
    for (int i = 0; i < 5; ++i) d->processEvents(), d->renderFrame();
    const auto composed = d->getComposedFrames();
    for (int i = 0; i < 5; ++i) d->processEvents(), d->renderFrame();
    EXPECT_EQ(d->getComposedFrames(), composed);
    d->flip();  // a flip forces one frame
    d->processEvents(), d->renderFrame();
    EXPECT_EQ(d->getComposedFrames(), composed + 1);
    bg->setLeft(3);  // a back-page change is noticed
    d->processEvents(), d->renderFrame();
    EXPECT_EQ(d->getComposedFrames(), composed + 2);

    // A hidden layer with changes it never draws does not keep the screen busy.
    auto hidden = CSelvaneLayer::createImage(d->getRenderer(), nullptr);
    // The hidden layer sits at the origin, so once visible it covers screen pixel (1, 1) with
    // white.
    hidden->setSurface(solid(4, 4, 0xFFFFFFFF));
    hidden->setVisible(false);
    d->getRoot()->setNode("hidden", hidden);
    d->flip();
    for (int i = 0; i < 5; ++i) d->processEvents(), d->renderFrame();
    // The flip forces exactly one composition, and the hidden layer's changes add no more.
    EXPECT_EQ(d->getComposedFrames(), composed + 3);
    hidden->setVisible(true);
    d->flip();
    d->processEvents(), d->renderFrame();
    EXPECT_EQ(d->getComposedFrames(), composed + 4);
    auto& screen = dynamic_cast<CGdiRenderer&>(*d->getRenderer()).getBackBuffer();
    EXPECT_EQ(screen.getPixel(1, 1), 0xFFFFFFFFu);
}

TEST(CDisplayManagerTest, CrossFadeDrawsTheBackPagesOverTheForePages) {
    auto d = display(16, 16, game(16, 16));
    auto a = CSelvaneLayer::createImage(d->getRenderer(), nullptr);
    a->setSurface(solid(16, 16, 0xFF000000));
    d->getRoot()->setNode("bg", a);
    d->flip();
    d->processEvents(), d->renderFrame();
    // The back page now holds white while the fore page still shows black.
    a->setSurface(solid(16, 16, 0xFFFFFFFF));
    d->beginTransition(TransitionCrossFade, nullptr, 0, 0);
    d->setTransitionAlpha(0.5f);
    d->renderFrame();
    auto& screen = dynamic_cast<CGdiRenderer&>(*d->getRenderer()).getBackBuffer();
    EXPECT_EQ(screen.getPixel(8, 8) & 0xFF, 127u);  // 0 + (128 × 255 >> 8)
    d->endTransition();
    d->processEvents(), d->renderFrame();
    // Once the transition ends, the back pages alone are shown.
    EXPECT_EQ(screen.getPixel(8, 8), 0xFFFFFFFFu);
}

TEST(CDisplayManagerTest, ScreenshotWritesTheLastFrameAsPng) {
    auto d = display(8, 4, game(8, 4));
    auto bg = CSelvaneLayer::createImage(d->getRenderer(), nullptr);
    bg->setSurface(solid(8, 4, 0xFF102030));
    d->getRoot()->setNode("bg", bg);
    d->flip();
    d->processEvents(), d->renderFrame();
    test::TempDir dir;
    const std::string path = (dir.path() / "shot.png").string();
    ASSERT_FALSE(d->saveScreenshot(path));
    const std::string bytes = test::readFile(path);
    CPng png;
    CSurface read;
    ASSERT_FALSE(png.load(read, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
    EXPECT_EQ(read.getWidth(), 8);
    EXPECT_EQ(read.getPixel(7, 3) & 0x00FFFFFF, 0x102030u);
    // A path inside a directory that does not exist makes the save fail, which returns true.
    EXPECT_TRUE(d->saveScreenshot((dir.path() / "missing" / "shot.png").string()));
}

}  // namespace
}  // namespace selvane

namespace selvane {
namespace {

// The same scene composed for a desktop window (SDL, here on its dummy video
// driver, presented through the streaming texture) and for a headless one.
std::vector<std::uint32_t> composeIn(IPlatformWindow& window) {
    auto renderer = std::make_shared<CGdiRenderer>(&window);
    if (renderer->initialize(nullptr)) return {};
    CDisplayManager d(renderer, true, nullptr, game(32, 16));
    auto bg = CSelvaneLayer::createImage(renderer, nullptr);
    bg->setSurface(solid(32, 16, 0xFF204060));
    auto spin = CSelvaneLayer::createImage(renderer, nullptr);
    spin->setSurface(solid(8, 8, 0xFFFFFFFF));
    // A rotated, half-transparent square over the background, so filtering and blending are
    // compared as well as solid fills.
    spin->applyProperties({{"left", "10"}, {"top", "3"}, {"rotate", "30"}, {"alpha", "200"}});
    d.getRoot()->setNode("bg", bg);
    d.getRoot()->setNode("spin", spin);
    d.flip();
    for (int i = 0; i < 3; ++i) d.processEvents(), d.renderFrame();
    auto& screen = renderer->getBackBuffer();
    const auto* p = reinterpret_cast<const std::uint32_t*>(screen.getLine(0));
    return {p, p + screen.getWidth() * screen.getHeight()};
}

// The headless run must work; a desktop window that cannot open skips the test instead of failing
// it.
TEST(CDisplayManagerTest, WindowedAndHeadlessRunsComposeTheSamePixels) {
    auto headless = createPlatformWindow({true});
    ASSERT_FALSE(headless->open({0, 0, 64, 48}, {}, "t"));
    const auto expected = composeIn(*headless);
    ASSERT_EQ(expected.size(), 64u * 48u);
    auto desktop = createPlatformWindow({false});
    if (desktop->open({0, 0, 64, 48}, {}, "t")) GTEST_SKIP() << "no SDL video driver";
    EXPECT_EQ(composeIn(*desktop), expected);
}

// Keeps the last frame the window would have shown.
class RecordingPresenter final : public IFramePresenter {
public:
    // Holds a reference to the caller's vector, which must outlive the presenter.
    explicit RecordingPresenter(std::vector<std::uint32_t>& frame) : m_frame(frame) {}
    // The pitch is in bytes, so each row starts pitch / 4 pixels after the last. Only width pixels
    // are copied per row, which drops any padding.
    void present(const std::uint32_t* pixels, int width, int height, int pitch) override {
        m_frame.clear();
        for (int y = 0; y < height; ++y)
            m_frame.insert(m_frame.end(), pixels + std::ptrdiff_t(y) * (pitch / 4), pixels + std::ptrdiff_t(y) * (pitch / 4) + width);
    }

private:
    std::vector<std::uint32_t>& m_frame;
};

// No flip is made, so only the overlay is red. The overlay's top-left corner, at (10, 20), is
// index 20 × 64 + 10 in the recorded frame.
TEST(CDisplayManagerTest, TheOverlayReachesTheWindowButNeverTheCapturedScreen) {
    std::vector<std::uint32_t> shown;
    auto renderer = std::make_shared<CGdiRenderer>();
    renderer->initializeWithSize(64, 48, std::make_unique<RecordingPresenter>(shown));
    CDisplayManager d(renderer, true, nullptr, game(64, 48));
    auto surface = std::make_shared<CSurface>();
    ASSERT_FALSE(surface->create(8, 8, SurfaceFormatAlpha, 0));
    surface->fill(0xFFFF0000);
    auto overlay = renderer->createLayer();
    overlay->setSurface(surface);
    overlay->setLeft(10);
    overlay->setTop(20);
    d.setOverlay(overlay);
    d.renderFrame();
    ASSERT_EQ(shown.size(), 64u * 48u);
    // A pixel counts as red when its red byte is above 0xF0.
    const auto red = [](std::uint32_t pixel) { return ((pixel >> 16) & 0xFF) > 0xF0; };
    EXPECT_TRUE(red(shown[20 * 64 + 10]));
    EXPECT_FALSE(red(shown[0]));
    CSurface captured;
    renderer->captureScreen(captured);
    EXPECT_FALSE(red(captured.getPixel(10, 20)));
    // Gone again: the next frame shows the game alone.
    d.setOverlay(nullptr);
    d.renderFrame();
    EXPECT_FALSE(red(shown[20 * 64 + 10]));
}

}  // namespace
}  // namespace selvane
