// The GPU renderer against the software one: the same scenes, composed by
// both, agree within ±2 per channel (the GPU works in floats). The GPU side
// runs on whatever GL the machine offers through a surfaceless EGL context
// (Mesa's llvmpipe on a machine without a graphics card); without one the
// tests are skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "display/CDisplayManager.h"
#include "display/CGdiRenderer.h"
#include "display/CGpuRenderer.h"
#include "display/CSelvaneLayer.h"
#include "platform/IGlContext.h"
#include "render/CSurface.h"

namespace selvane {
namespace {

constexpr int kWidth = 64, kHeight = 48;

// One renderer for the whole run: a context and its program take a moment
// on a CPU rasteriser.
std::shared_ptr<CGpuRenderer> sharedGpu() {
    static const auto* renderer = new std::shared_ptr<CGpuRenderer>([] {
        std::string error;
        auto context = createSurfacelessGlContext(error);
        if (!context) return std::shared_ptr<CGpuRenderer>();
        auto made = std::make_shared<CGpuRenderer>(std::move(context), nullptr);
        if (made->initializeWithSize(kWidth, kHeight)) return std::shared_ptr<CGpuRenderer>();
        return made;
    }());
    return *renderer;
}

using Pattern = std::function<std::uint32_t(int, int)>;

// A scene built the same way on either renderer.
struct Stage {
    std::shared_ptr<IGraphicsRenderer> renderer;
    std::unique_ptr<CDisplayManager> display;

    explicit Stage(std::shared_ptr<IGraphicsRenderer> r, bool software) : renderer(std::move(r)) {
        DisplaySettings settings;
        settings.width = kWidth, settings.height = kHeight;
        display = std::make_unique<CDisplayManager>(renderer, software, nullptr, settings);
    }
    std::shared_ptr<ISurface> surface(int w, int h, int format, const Pattern& at) {
        auto s = renderer->createSurface();
        s->create(w, h, format, 0);
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row = s->getLine(y);
            for (int x = 0; x < w; ++x) {
                if (format == SurfaceFormatPlane) row[x] = static_cast<std::uint8_t>(at(x, y));
                else reinterpret_cast<std::uint32_t*>(row)[x] = at(x, y);
            }
        }
        return s;
    }
    std::shared_ptr<CSelvaneLayer> add(std::shared_ptr<CSelvaneLayer> parent, const std::string& id,
                                       std::shared_ptr<ISurface> s, const LayerAttributes& properties = {}) {
        auto node = CSelvaneLayer::createImage(renderer, nullptr);
        node->setSurface(std::move(s));
        node->applyProperties(properties);
        parent->setNode(id, node);
        return node;
    }
    std::shared_ptr<CSelvaneLayer> add(const std::string& id, std::shared_ptr<ISurface> s, const LayerAttributes& p = {}) {
        return add(display->getRoot(), id, std::move(s), p);
    }
    void show() {
        display->flip();
        frame();
    }
    void frame() {
        display->processEvents();
        display->renderFrame();
    }
    void capture(CSurface& shot) { renderer->captureScreen(shot); }
};

std::uint32_t gradient(int x, int y) {
    return 0xFF000000u | static_cast<std::uint32_t>(x * 4) << 16 | static_cast<std::uint32_t>(y * 5) << 8 | 0x40;
}
std::uint32_t disc(int x, int y) {
    const int dx = x - 7, dy = y - 7;
    return static_cast<std::uint32_t>(std::max(0, 255 - (dx * dx + dy * dy) * 5)) << 24 | 0xE0A020;
}
std::uint32_t checker(int x, int y) { return ((x / 4 + y / 4) & 1) ? 0xFFFFFFFFu : 0xFF203080u; }

// True when the pixel lies within two pixels of an edge of either picture:
// the border of a turned or scaled layer, where the software renderer's
// coverage and the rasteriser's differ, and the bilinear footprint of an edge
// inside the image, which moves with the sample positions.
bool nearEdge(ISurface& a, ISurface& b, int x, int y) {
    for (ISurface* picture : {&a, &b}) {
        const std::uint32_t centre = picture->getPixel(x, y);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const std::uint32_t other =
                    picture->getPixel(std::clamp(x + dx, 0, picture->getWidth() - 1), std::clamp(y + dy, 0, picture->getHeight() - 1));
                for (int shift = 0; shift < 24; shift += 8)
                    if (std::abs(static_cast<int>((centre >> shift) & 0xFF) - static_cast<int>((other >> shift) & 0xFF)) > 24)
                        return true;
            }
    }
    return false;
}

// Colour times alpha, for pictures with straight alpha: where a pixel is
// nearly transparent its colour means little.
std::uint32_t premultiplied(std::uint32_t p) {
    const std::uint32_t a = p >> 24;
    std::uint32_t out = a << 24;
    for (int shift = 0; shift < 24; shift += 8) out |= (((p >> shift) & 0xFF) * a + 127) / 255 << shift;
    return out;
}

// The number of pixels whose channels differ by more than the tolerance
// (a few are reported).
int countDifferences(const char* name, ISurface& a, ISurface& b, int tolerance, bool skipEdges, bool alpha) {
    int differences = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x) {
            if (skipEdges && nearEdge(a, b, x, y)) continue;
            std::uint32_t p = a.getPixel(x, y), q = b.getPixel(x, y);
            if (alpha) p = premultiplied(p), q = premultiplied(q);
            for (int shift = 0; shift < (alpha ? 32 : 24); shift += 8) {
                const int d = static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF);
                if (std::abs(d) > tolerance && differences++ < 4)
                    ADD_FAILURE() << name << " at " << x << "," << y << ": software " << std::hex << p << " gpu " << q;
            }
        }
    return differences;
}

class GpuConformanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        gpuRenderer = sharedGpu();
        if (!gpuRenderer) GTEST_SKIP() << "no OpenGL 3.3 context";
        software = std::make_shared<CGdiRenderer>();
        software->initializeWithSize(kWidth, kHeight);
    }

    // Builds the scene on both renderers, then compares the screens.
    void compare(const char* name, const std::function<void(Stage&)>& build, bool skipEdges = false) {
        Stage cpu(software, true), gpu(gpuRenderer, false);
        build(cpu);
        build(gpu);
        CSurface a, b;
        cpu.capture(a);
        gpu.capture(b);
        ASSERT_EQ(b.getWidth(), kWidth);
        EXPECT_EQ(countDifferences(name, a, b, 2, skipEdges, false), 0) << name;
    }

    std::shared_ptr<CGpuRenderer> gpuRenderer;
    std::shared_ptr<CGdiRenderer> software;
};

TEST_F(GpuConformanceTest, BlendModesWithLayerAndSourceAlpha) {
    compare("blend modes", [](Stage& s) {
        s.add("0", s.surface(kWidth, kHeight, 1, gradient));
        const std::pair<const char*, const char*> modes[] = {{"normal", "2"}, {"add", "18"}, {"multiply", "34"}, {"screen", "50"}};
        int i = 1;
        for (const auto& [mode, left] : modes) {
            s.add(std::to_string(i++), s.surface(14, 14, 2, disc), {{"left", left}, {"top", "4"}, {"layermode", mode}});
            s.add(std::to_string(i++), s.surface(14, 14, 1, [](int x, int) { return 0xFF206000u + static_cast<std::uint32_t>(x * 16); }),
                  {{"left", left}, {"top", "26"}, {"layermode", mode}, {"alpha", "160"}});
        }
        s.show();
    });
}

TEST_F(GpuConformanceTest, MasksClipsAndColourKey) {
    compare("masks", [](Stage& s) {
        s.add("0", s.surface(kWidth, kHeight, 1, gradient));
        s.add("1", s.surface(16, 16, 1, checker), {{"left", "4"}, {"top", "4"}, {"clip", "4,4,8,8"}});
        auto keyed = s.add("2", s.surface(16, 16, 1, [](int x, int y) { return (x + y) % 5 == 0 ? 0xFF00FF00u : 0xFFC03030u; }),
                           {{"left", "24"}, {"top", "28"}});
        keyed->getEditablePage()->setLayerMode(LayerModeColorKey);
        std::dynamic_pointer_cast<ILayer>(keyed->getEditablePage())->setColorKey(0x00FF00);
        auto masked = s.add("3", s.surface(16, 16, 1, checker), {{"left", "44"}, {"top", "28"}, {"alpha", "200"}});
        std::dynamic_pointer_cast<ILayer>(masked->getEditablePage())
            ->setMask(s.surface(16, 16, 0, [](int x, int) { return x * 17; }));
        s.show();
    });
}

TEST_F(GpuConformanceTest, TurnedAndScaledLayersAwayFromTheirBorders) {
    compare("transforms", [](Stage& s) {
        s.add("0", s.surface(kWidth, kHeight, 1, gradient));
        s.add("1", s.surface(16, 16, 1, checker), {{"left", "6"}, {"top", "6"}, {"rotate", "30"}, {"anchorx", "8"}, {"anchory", "8"}});
        s.add("2", s.surface(16, 16, 1, checker), {{"left", "28"}, {"top", "2"}, {"xscale", "200"}, {"yscale", "150"}});
        s.show();
    }, true);
}

TEST_F(GpuConformanceTest, IntermediateRenderOnAnAlphaTarget) {
    // The group is composed on a target with straight alpha, compared as
    // premultiplied colour; the screen it is then drawn onto is compared too.
    // Here the tolerance is wider: the software formulas for these targets
    // divide by 256 where the exact ones divide by 255 and truncate at every
    // 8-bit step, so they drift below the exact values the GPU computes, by
    // up to 11 levels after three overlapping layers (an add of alpha 140 over
    // alpha 218 alone: 219 premultiplied where the formula gives 224), and by
    // far more on nearly transparent pixels, which these sprites avoid. A
    // wrong formula or operand order still shows by tens of levels.
    constexpr int kTolerance = 12;
    const auto glass = [](int x, int y) {
        const auto tint = static_cast<std::uint32_t>((x * 9) << 8 | y * 11);
        return static_cast<std::uint32_t>(150 + (x * 7 + y * 3) % 100) << 24 | (0xE0A020u ^ tint);
    };
    const auto build = [glass](Stage& s) {
        s.add("0", s.surface(kWidth, kHeight, 1, gradient));
        auto group = std::make_shared<CSelvaneLayer>(s.renderer, nullptr);
        s.display->getRoot()->setNode("g", group);
        group->setIntermediateRender(true);
        s.add(group, "a", s.surface(14, 14, 2, glass), {{"left", "10"}, {"top", "10"}});
        s.add(group, "b", s.surface(14, 14, 2, glass), {{"left", "16"}, {"top", "14"}, {"layermode", "add"}, {"alpha", "220"}});
        s.add(group, "c", s.surface(14, 14, 2, glass), {{"left", "22"}, {"top", "10"}, {"layermode", "screen"}});
        s.add(group, "d", s.surface(14, 14, 2, glass), {{"left", "16"}, {"top", "20"}, {"layermode", "multiply"}});
        s.show();
        return group;
    };
    Stage cpu(software, true), gpu(gpuRenderer, false);
    const auto cpuGroup = build(cpu), gpuGroup = build(gpu);
    const auto cpuTarget = cpuGroup->getIntermediateTarget(false), gpuTarget = gpuGroup->getIntermediateTarget(false);
    ASSERT_TRUE(cpuTarget && gpuTarget && cpuTarget->getSurface() && gpuTarget->getSurface());
    auto& a = *cpuTarget->getSurface();
    auto& b = *gpuTarget->getSurface();
    ASSERT_EQ(a.getWidth(), b.getWidth());
    ASSERT_EQ(a.getFormat(), SurfaceFormatAlpha);
    EXPECT_EQ(countDifferences("target", a, b, kTolerance, false, true), 0);
    CSurface screenA, screenB;
    cpu.capture(screenA);
    gpu.capture(screenB);
    EXPECT_EQ(countDifferences("screen", screenA, screenB, kTolerance, false, false), 0);
}

TEST_F(GpuConformanceTest, RuleTransitionsAtSeveralSteps) {
    for (const auto& [vague, step] : {std::pair{0, -1}, {0, 100}, {0, 255}, {24, 60}, {24, 200}, {64, 128}}) {
        compare(("rule " + std::to_string(vague) + "/" + std::to_string(step)).c_str(), [vague, step](Stage& s) {
            s.add("bg", s.surface(kWidth, kHeight, 1, gradient));
            s.show();
            s.add("bg", s.surface(kWidth, kHeight, 1, checker));
            auto rule = s.surface(kWidth, kHeight, 0, [](int x, int y) { return (x * 4 + y * 2) & 0xFF; });
            s.display->beginTransition(TransitionRule, rule, vague, step);
            s.frame();
        });
    }
    compare("cross-fade", [](Stage& s) {
        s.add("bg", s.surface(kWidth, kHeight, 1, gradient));
        s.show();
        s.add("bg", s.surface(kWidth, kHeight, 1, checker));
        s.display->beginTransition(TransitionCrossFade, nullptr, 0, 0);
        s.display->setTransitionAlpha(0.3f);
        s.frame();
    });
}

// The effects only the GPU renderer applies, against their formulas.
TEST_F(GpuConformanceTest, ColourEffectsFollowTheirFormulas) {
    Stage s(gpuRenderer, false);
    const std::uint32_t colour = 0xFF4080C0;  // r 64, g 128, b 192
    s.add("neg", s.surface(8, 8, 1, [colour](int, int) { return colour; }), {{"left", "0"}});
    s.add("grey", s.surface(8, 8, 1, [colour](int, int) { return colour; }), {{"left", "8"}});
    s.add("mul", s.surface(8, 8, 1, [colour](int, int) { return colour; }), {{"left", "16"}});
    s.add("both", s.surface(8, 8, 1, [colour](int, int) { return colour; }), {{"left", "24"}});
    s.display->getRoot()->findLayer("neg")->getEditablePage()->setNegative(true);
    s.display->getRoot()->findLayer("grey")->getEditablePage()->setGrayscale(true);
    s.display->getRoot()->findLayer("mul")->getEditablePage()->setColorMultiply(0x00FF8000);
    s.display->getRoot()->findLayer("both")->getEditablePage()->setGrayscale(true);
    s.display->getRoot()->findLayer("both")->getEditablePage()->setColorMultiply(0x00FF0000);
    s.show();
    CSurface shot;
    s.capture(shot);
    const int grey = static_cast<int>(64 * 0.298912 + 128 * 0.586611 + 192 * 0.114478 + 0.5);
    struct Case { int x; int r, g, b; };
    for (const Case& c : {Case{2, 191, 127, 63}, Case{10, grey, grey, grey}, Case{18, 64, 64, 0}, Case{26, grey, 0, 0}}) {
        const std::uint32_t p = shot.getPixel(c.x, 2);
        EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), c.r, 1) << c.x;
        EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), c.g, 1) << c.x;
        EXPECT_NEAR(static_cast<int>(p & 0xFF), c.b, 1) << c.x;
    }
}

TEST_F(GpuConformanceTest, DrawnSurfacesReadBackTopRowFirst) {
    // An intermediate target drawn by the GPU is read back through its memory
    // copy; a screen capture reads the persistent screen, top row first.
    Stage s(gpuRenderer, false);
    s.add("top", s.surface(kWidth, 4, 1, [](int, int) { return 0xFFFF0000u; }));
    s.show();
    CSurface shot;
    s.capture(shot);
    EXPECT_EQ(shot.getPixel(5, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shot.getPixel(5, 40) & 0xFFFFFF, 0u);
    auto target = gpuRenderer->createSurface();
    target->create(8, 8, SurfaceFormatAlpha, 1);
    gpuRenderer->setRenderTarget(target);
    gpuRenderer->clear();
    auto layer = gpuRenderer->createLayer();
    layer->setSurface(s.surface(8, 2, 1, [](int, int) { return 0xFF00FF00u; }));
    layer->draw(CMatrix2D(), 1.0f);
    gpuRenderer->setRenderTarget(nullptr);
    EXPECT_EQ(target->getPixel(3, 0), 0xFF00FF00u);
    EXPECT_EQ(target->getPixel(3, 5), 0u);
}

}  // namespace
}  // namespace selvane
