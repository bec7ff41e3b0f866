// The GPU renderer against the software one: the same scenes, composed by
// both, agree within ±2 per channel (the GPU follows the software
// compositor's integer steps, with its own float rounding in places). The GPU side
// runs on whatever GL the machine offers through a surfaceless EGL context
// (Mesa's llvmpipe on a machine without a graphics card); without one the
// tests are skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <utility>

#include "display/CDisplayManager.h"
#include "display/CGdiRenderer.h"
#include "display/CGpuRenderer.h"
#include "display/CSelvaneLayer.h"
#include "platform/IGlContext.h"
#include "render/CSurface.h"

namespace selvane {
namespace {

// Both renderers compose onto this 64×48 screen, and gradient's steps of x*4 and y*5 stay below
// 256 only within this size.
constexpr int kWidth = 64, kHeight = 48;

// One renderer for the whole run: a context and its program take a moment
// on a CPU rasteriser.
std::shared_ptr<CGpuRenderer> sharedGpu() {
    // The lambda runs once. Its result is kept for every later call, and that result is an empty
    // pointer when no context can be made or initialisation fails, so each later SetUp skips as
    // well. The holder is allocated and never deleted, so the renderer is not destroyed during
    // static destruction at exit.
    static const auto* renderer = new std::shared_ptr<CGpuRenderer>([] {
        std::string error;
        auto context = createSurfacelessGlContext(error);
        if (!context) return std::shared_ptr<CGpuRenderer>();
        auto made = std::make_shared<CGpuRenderer>(std::move(context), nullptr);
        // A true result from initializeWithSize marks failure, as the ASSERT_FALSE on the same
        // call in GpuContextLossTest also shows.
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

    // The flag tells the display whether it composes in software: true with CGdiRenderer, false
    // with the GPU renderer.
    explicit Stage(std::shared_ptr<IGraphicsRenderer> r, bool software) : renderer(std::move(r)) {
        DisplaySettings settings;
        settings.width = kWidth, settings.height = kHeight;
        display = std::make_unique<CDisplayManager>(renderer, software, nullptr, settings);
    }
    // Fills a new surface from the pattern. Plane surfaces take one byte per pixel, the pattern's
    // low 8 bits. Every other format takes the whole 32-bit value, so the pattern's alpha and
    // colour bytes land exactly as written.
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
    // Applies the attributes to a new image layer holding the surface and puts it under parent at
    // id. The layer is returned so a test can set a colour key or a mask on its page afterwards.
    std::shared_ptr<CSelvaneLayer> add(std::shared_ptr<CSelvaneLayer> parent, const std::string& id,
                                       std::shared_ptr<ISurface> s, const LayerAttributes& properties = {}) {
        auto node = CSelvaneLayer::createImage(renderer, nullptr);
        node->setSurface(std::move(s));
        node->applyProperties(properties);
        parent->setNode(id, node);
        return node;
    }
    std::shared_ptr<CSelvaneLayer> add(const std::string& id, std::shared_ptr<ISurface> s, const LayerAttributes& p = {}) {
        // The same, directly under the display's root.
        return add(display->getRoot(), id, std::move(s), p);
    }
    // flip brings forward what was built, then one frame processes events and renders. frame alone
    // is used after a transition starts, so only that transition's first frame is drawn.
    void show() {
        display->flip();
        frame();
    }
    void frame() {
        display->processEvents();
        display->renderFrame();
    }
    // compare calls this only after both stages have rendered.
    void capture(CSurface& shot) { renderer->captureScreen(shot); }
};

// An opaque background in which red grows by 4 per column, green by 5 per row and blue stays at
// 0x40; at (10, 20) it gives 0xFF286440.
std::uint32_t gradient(int x, int y) {
    return 0xFF000000u | static_cast<std::uint32_t>(x * 4) << 16 | static_cast<std::uint32_t>(y * 5) << 8 | 0x40;
}
// A disc centred on (7, 7) in straight alpha. Alpha is 255 minus five times the squared distance,
// floored at 0, so the centre is 255, (0, 7) is 10 and (0, 0) is 0, over one constant colour.
std::uint32_t disc(int x, int y) {
    const int dx = x - 7, dy = y - 7;
    return static_cast<std::uint32_t>(std::max(0, 255 - (dx * dx + dy * dy) * 5)) << 24 | 0xE0A020;
}
// 4×4 squares alternating between white and 0xFF203080: (4, 0) is white and (4, 4) is not.
std::uint32_t checker(int x, int y) { return ((x / 4 + y / 4) & 1) ? 0xFFFFFFFFu : 0xFF203080u; }

// Colour times alpha, for pictures with straight alpha: where a pixel is
// nearly transparent its colour means little.
std::uint32_t premultiplied(std::uint32_t p) {
    // Each colour channel becomes c·a/255 rounded, with alpha kept. With a = 128 and c = 255,
    // (32640 + 127) / 255 gives 128.
    const std::uint32_t a = p >> 24;
    std::uint32_t out = a << 24;
    for (int shift = 0; shift < 24; shift += 8) out |= (((p >> shift) & 0xFF) * a + 127) / 255 << shift;
    return out;
}

// The number of pixels whose channels differ by more than the tolerance
// (a few are reported).
int countDifferences(const std::string& name, ISurface& a, ISurface& b, int tolerance, bool alpha) {
    // Walks a's size, so callers check that b matches first. Every channel beyond the tolerance
    // counts one, so a pixel off in three channels counts three. The short-circuit keeps counting
    // past the fourth difference but stops reporting.
    int differences = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x) {
            std::uint32_t p = a.getPixel(x, y), q = b.getPixel(x, y);
            // With alpha, both pixels are premultiplied first and the alpha byte is compared too.
            // Without alpha, only the low 24 colour bits are compared.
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
    // The GPU renderer is shared across tests, while the software one is made fresh at the same
    // size for each test. GTEST_SKIP in SetUp also skips the test body.
    void SetUp() override {
        gpuRenderer = sharedGpu();
        if (!gpuRenderer) GTEST_SKIP() << "no OpenGL 3.3 context";
        software = std::make_shared<CGdiRenderer>();
        software->initializeWithSize(kWidth, kHeight);
    }

    // Builds the scene on both renderers, then compares the screens.
    void compare(const std::string& name, const std::function<void(Stage&)>& build) {
        // The first stage composes in software on CGdiRenderer and the second on the shared GPU
        // renderer. build runs once on each, against its own stage.
        Stage cpu(software, true), gpu(gpuRenderer, false);
        build(cpu);
        build(gpu);
        CSurface a, b;
        cpu.capture(a);
        gpu.capture(b);
        // countDifferences reads b at a's coordinates, so a width mismatch stops the test before
        // the comparison.
        ASSERT_EQ(b.getWidth(), kWidth);
        // Each colour channel is allowed a difference of 2; alpha is not compared on the screen.
        EXPECT_EQ(countDifferences(name, a, b, 2, false), 0) << name;
    }

    std::shared_ptr<CGpuRenderer> gpuRenderer;
    std::shared_ptr<CGdiRenderer> software;
};

TEST_F(GpuConformanceTest, BlendModesWithLayerAndSourceAlpha) {
    compare("blend modes", [](Stage& s) {
        s.add("0", s.surface(kWidth, kHeight, 1, gradient));
        // Four columns, one per mode, at left 2, 18, 34 and 50. The disc at top 4 tests the
        // source's own alpha, and the opaque ramp at top 26 with alpha 160 tests the layer's
        // alpha. Layer ids run from 1 to 8 above the gradient at 0.
        const std::pair<const char*, const char*> modes[] = {{"normal", "2"}, {"add", "18"}, {"multiply", "34"}, {"screen", "50"}};
        int i = 1;
        for (const auto& [mode, left] : modes) {
            s.add(std::to_string(i++), s.surface(14, 14, 2, disc), {{"left", left}, {"top", "4"}, {"layermode", mode}});
            // Blue climbs 16 per column and reaches at most 208 at x = 13, so it never carries
            // into green.
            s.add(std::to_string(i++), s.surface(14, 14, 1, [](int x, int) { return 0xFF206000u + static_cast<std::uint32_t>(x * 16); }),
                  {{"left", left}, {"top", "26"}, {"layermode", mode}, {"alpha", "160"}});
        }
        s.show();
    });
}

TEST_F(GpuConformanceTest, MasksClipsAndColourKey) {
    compare("masks", [](Stage& s) {
        s.add("0", s.surface(kWidth, kHeight, 1, gradient));
        // The checker is drawn through the clip rectangle 4,4,8,8.
        s.add("1", s.surface(16, 16, 1, checker), {{"left", "4"}, {"top", "4"}, {"clip", "4,4,8,8"}});
        auto keyed = s.add("2", s.surface(16, 16, 1, [](int x, int y) { return (x + y) % 5 == 0 ? 0xFF00FF00u : 0xFFC03030u; }),
                           {{"left", "24"}, {"top", "28"}});
        // Colour-key mode is set on the layer's editable page. The green pixels on every fifth
        // diagonal are the ones whose colour equals the key.
        keyed->getEditablePage()->setLayerMode(LayerModeColorKey);
        std::dynamic_pointer_cast<ILayer>(keyed->getEditablePage())->setColorKey(0x00FF00);
        auto masked = s.add("3", s.surface(16, 16, 1, checker), {{"left", "44"}, {"top", "28"}, {"alpha", "200"}});
        // The mask is a plane surface ramping 17 per column, from 0 at the left to 255 at x = 15,
        // applied together with the layer's alpha of 200.
        std::dynamic_pointer_cast<ILayer>(masked->getEditablePage())
            ->setMask(s.surface(16, 16, 0, [](int x, int) { return x * 17; }));
        s.show();
    });
}

// Turned and scaled layers, borders included: the GPU weighs the four texels
// around each position with the software compositor's integer weights, and
// the rasteriser covers the pixels whose centres lie inside the quad, as the
// software resampler keeps the samples that fall inside the image.
TEST_F(GpuConformanceTest, TurnedScaledAndMovedLayersBordersIncluded) {
    // format 1 draws the checker and format 2 the disc. masked adds a plane mask rising by 9 per
    // column and 7 per row.
    struct Case {
        const char* name;
        LayerAttributes properties;
        int format = 1;
        bool masked = false;
    };
    // The fractional positions (3.5, 30.25, 10.3 and 20.6) put samples between pixels, not only on
    // whole-pixel moves.
    const Case cases[] = {
        {"turned 30", {{"left", "6"}, {"top", "6"}, {"rotate", "30"}, {"anchorx", "8"}, {"anchory", "8"}}},
        {"turned -17 and scaled", {{"left", "20"}, {"top", "10"}, {"rotate", "-17"}, {"xscale", "130"}, {"yscale", "80"}}},
        {"enlarged", {{"left", "28"}, {"top", "2"}, {"xscale", "200"}, {"yscale", "150"}}},
        {"reduced", {{"left", "3.5"}, {"top", "30.25"}, {"xscale", "70"}, {"yscale", "55"}}},
        {"mirrored and turned 90", {{"left", "40"}, {"top", "20"}, {"rotate", "90"}, {"reversex", "1"}}},
        {"moved by fractions", {{"left", "10.3"}, {"top", "20.6"}}},
        {"clipped and turned", {{"left", "30"}, {"top", "20"}, {"rotate", "40"}, {"clip", "3,2,10,11"}}},
        {"translucent and turned", {{"left", "12"}, {"top", "12"}, {"rotate", "25"}, {"alpha", "150"}}, 2},
        {"masked and turned", {{"left", "12"}, {"top", "12"}, {"rotate", "-35"}, {"xscale", "120"}}, 1, true},
    };
    for (const Case& c : cases) {
        // The lambda captures c by reference. compare runs it before returning, so c outlives it.
        compare(c.name, [&c](Stage& s) {
            s.add("0", s.surface(kWidth, kHeight, 1, gradient));
            const auto layer = s.add("1", s.surface(16, 16, c.format, c.format == 2 ? disc : checker), c.properties);
            if (c.masked)
                std::dynamic_pointer_cast<ILayer>(layer->getEditablePage())
                    ->setMask(s.surface(16, 16, 0, [](int x, int y) { return x * 9 + y * 7; }));
            s.show();
        });
    }
}

// A group composed on a target with straight alpha: the target is compared
// as premultiplied colour, then the screen it is drawn onto. The GPU follows
// the software compositor's integer steps here (they truncate, and three
// overlapping translucent layers exact to the last bit would come out up to
// 11 levels brighter), so the tolerance is the same as on the screen.
TEST_F(GpuConformanceTest, IntermediateRenderOnAnAlphaTarget) {
    // Alpha runs from 150 to 249 as (7x + 3y) mod 100 varies. The colour is 0xE0A020 XORed with a
    // tint of 9 per column in green and 11 per row in blue.
    const auto glass = [](int x, int y) {
        const auto tint = static_cast<std::uint32_t>((x * 9) << 8 | y * 11);
        return static_cast<std::uint32_t>(150 + (x * 7 + y * 3) % 100) << 24 | (0xE0A020u ^ tint);
    };
    // Every alpha from transparent to opaque, nearly transparent ones included.
    const auto faint = [](int x, int y) {
        // (37x + 19y) mod 256 lands on many alpha values, starting at 0 at (0, 0).
        return static_cast<std::uint32_t>((x * 37 + y * 19) % 256) << 24 | static_cast<std::uint32_t>(0x3060F0 ^ (x * 0x0B0000 + y * 0x0D));
    };
    // Opaque, with red and green rising in steps of 18 up to 126 on an 8×8 surface.
    const auto opaque = [](int x, int y) { return 0xFF000000u | static_cast<std::uint32_t>((x * 18) << 16 | (y * 18) << 8 | 0x90); };
    using Build = std::function<void(Stage&, std::shared_ptr<CSelvaneLayer>)>;
    const std::pair<const char*, Build> scenes[] = {
        {"overlapping translucent layers in every mode",
         [&](Stage& s, std::shared_ptr<CSelvaneLayer> g) {
             s.add(g, "a", s.surface(14, 14, 2, glass), {{"left", "10"}, {"top", "10"}});
             s.add(g, "b", s.surface(14, 14, 2, glass), {{"left", "16"}, {"top", "14"}, {"layermode", "add"}, {"alpha", "220"}});
             s.add(g, "c", s.surface(14, 14, 2, glass), {{"left", "22"}, {"top", "10"}, {"layermode", "screen"}});
             s.add(g, "d", s.surface(14, 14, 2, glass), {{"left", "16"}, {"top", "20"}, {"layermode", "multiply"}, {"alpha", "180"}});
             s.add(g, "e", s.surface(14, 14, 2, faint), {{"left", "13"}, {"top", "16"}, {"alpha", "200"}});
         }},
        {"opaque images, colour key, mask and a turned layer",
         [&](Stage& s, std::shared_ptr<CSelvaneLayer> g) {
             s.add(g, "a", s.surface(14, 14, 2, faint), {{"left", "4"}, {"top", "4"}});
             const std::pair<const char*, const char*> modes[] = {{"normal", "4"}, {"add", "14"}, {"screen", "24"}, {"multiply", "34"}};
             int i = 0;
             for (const auto& [mode, left] : modes) {
                 s.add(g, "o" + std::to_string(i), s.surface(8, 8, 1, opaque), {{"left", left}, {"top", "8"}, {"layermode", mode}});
                 s.add(g, "t" + std::to_string(i++), s.surface(8, 8, 1, opaque),
                       {{"left", left}, {"top", "14"}, {"layermode", mode}, {"alpha", "100"}});
             }
             auto keyed = s.add(g, "k", s.surface(10, 10, 1, [](int x, int y) { return (x + y) % 3 == 0 ? 0xFF00FF00u : 0xFFC03030u; }),
                                {{"left", "6"}, {"top", "20"}, {"alpha", "170"}});
             keyed->getEditablePage()->setLayerMode(LayerModeColorKey);
             std::dynamic_pointer_cast<ILayer>(keyed->getEditablePage())->setColorKey(0x00FF00);
             auto masked = s.add(g, "m", s.surface(10, 10, 1, opaque), {{"left", "18"}, {"top", "22"}, {"alpha", "230"}});
             std::dynamic_pointer_cast<ILayer>(masked->getEditablePage())->setMask(s.surface(10, 10, 0, [](int x, int) { return x * 28; }));
             s.add(g, "r", s.surface(12, 12, 2, glass), {{"left", "30"}, {"top", "20"}, {"rotate", "30"}, {"anchorx", "6"}, {"anchory", "6"}});
         }},
    };
    for (const auto& [name, scene] : scenes) {
        // Each scene goes into a group over the gradient. Intermediate rendering is switched on
        // before the group's children are added. The group is returned so that its target can be
        // fetched after the frame.
        const auto build = [&scene](Stage& s) {
            s.add("0", s.surface(kWidth, kHeight, 1, gradient));
            auto group = std::make_shared<CSelvaneLayer>(s.renderer, nullptr);
            s.display->getRoot()->setNode("g", group);
            group->setIntermediateRender(true);
            scene(s, group);
            s.show();
            return group;
        };
        // Fresh stages for each scene: one composing in software, one on the GPU.
        Stage cpu(software, true), gpu(gpuRenderer, false);
        const auto cpuGroup = build(cpu), gpuGroup = build(gpu);
        const auto cpuTarget = cpuGroup->getIntermediateTarget(false), gpuTarget = gpuGroup->getIntermediateTarget(false);
        // Both targets and their surfaces must exist before either is read.
        ASSERT_TRUE(cpuTarget && gpuTarget && cpuTarget->getSurface() && gpuTarget->getSurface()) << name;
        auto& a = *cpuTarget->getSurface();
        auto& b = *gpuTarget->getSurface();
        ASSERT_EQ(a.getWidth(), b.getWidth()) << name;
        // The software target is SurfaceFormatAlpha, so the targets are compared with alpha, as
        // premultiplied values, and the screens are then compared without it.
        ASSERT_EQ(a.getFormat(), SurfaceFormatAlpha) << name;
        EXPECT_EQ(countDifferences(name, a, b, 2, true), 0) << name;
        CSurface screenA, screenB;
        cpu.capture(screenA);
        gpu.capture(screenB);
        EXPECT_EQ(countDifferences(name, screenA, screenB, 2, false), 0) << name;
    }
}

TEST_F(GpuConformanceTest, RuleTransitionsAtSeveralSteps) {
    // Six (vague, step) pairs: three with vague 0 and three with wider values. Each pair is
    // composed in a fresh pair of stages by compare.
    for (const auto& [vague, step] : {std::pair{0, -1}, {0, 100}, {0, 255}, {24, 60}, {24, 200}, {64, 128}}) {
        compare("rule " + std::to_string(vague) + "/" + std::to_string(step), [vague, step](Stage& s) {
            s.add("bg", s.surface(kWidth, kHeight, 1, gradient));
            // The gradient is flipped and shown first. The checker then replaces bg without a
            // flip, the transition starts, and a single frame renders the transition's state.
            s.show();
            s.add("bg", s.surface(kWidth, kHeight, 1, checker));
            // Rule values rise by 4 per column and 2 per row, wrapping at 256; (60, 40) gives 320
            // & 0xFF = 64.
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
        // A fixed alpha of 0.3 sets where the fade stands for that one frame.
        s.display->setTransitionAlpha(0.3f);
        s.frame();
    });
}

// The effects only the GPU renderer applies, against their formulas.
TEST_F(GpuConformanceTest, ColourEffectsFollowTheirFormulas) {
    // Only a GPU stage is built, and the expected values come from the formulas rather than from
    // the software renderer.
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
    // A weighted sum rounded by +0.5: 19.13 + 75.09 + 21.98 = 116.2, so grey is 116.
    const int grey = static_cast<int>(64 * 0.298912 + 128 * 0.586611 + 192 * 0.114478 + 0.5);
    struct Case { int x; int r, g, b; };
    // Each layer is sampled two columns in, on row 2. Negative gives 255 minus each channel: 191,
    // 127 and 63. Multiplying by 0x00FF8000 keeps red, scales green to 128·128/255 ≈ 64 and zeroes
    // blue. Grey followed by a red multiply leaves only red, at the grey level.
    for (const Case& c : {Case{2, 191, 127, 63}, Case{10, grey, grey, grey}, Case{18, 64, 64, 0}, Case{26, grey, 0, 0}}) {
        const std::uint32_t p = shot.getPixel(c.x, 2);
        // A difference of 1 per channel is allowed.
        EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), c.r, 1) << c.x;
        EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), c.g, 1) << c.x;
        EXPECT_NEAR(static_cast<int>(p & 0xFF), c.b, 1) << c.x;
    }
}

TEST_F(GpuConformanceTest, DrawnSurfacesReadBackTopRowFirst) {
    // An intermediate target drawn by the GPU is read back through its memory
    // copy; a screen capture reads the persistent screen, top row first.
    Stage s(gpuRenderer, false);
    // A red band across the top 4 rows. The black colour bits at row 40 show that the band did not
    // land at the bottom.
    s.add("top", s.surface(kWidth, 4, 1, [](int, int) { return 0xFFFF0000u; }));
    s.show();
    CSurface shot;
    s.capture(shot);
    EXPECT_EQ(shot.getPixel(5, 0) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shot.getPixel(5, 40) & 0xFFFFFF, 0u);
    // An 8×8 GPU target with alpha. The green band drawn into it covers rows 0 and 1 only.
    auto target = gpuRenderer->createSurface();
    target->create(8, 8, SurfaceFormatAlpha, 1);
    // Drawing goes to the target until setRenderTarget(nullptr) returns it to the screen. The
    // checks read the target afterwards.
    gpuRenderer->setRenderTarget(target);
    gpuRenderer->clear();
    auto layer = gpuRenderer->createLayer();
    layer->setSurface(s.surface(8, 2, 1, [](int, int) { return 0xFF00FF00u; }));
    layer->draw(CMatrix2D(), 1.0f);
    gpuRenderer->setRenderTarget(nullptr);
    // Row 0 is green and row 5 is still cleared to 0. A readback left in GL's bottom-up row order
    // would put the band in rows 6 and 7 instead.
    EXPECT_EQ(target->getPixel(3, 0), 0xFF00FF00u);
    EXPECT_EQ(target->getPixel(3, 5), 0u);
}

// A surfaceless context a test can lose: the next checkReset reports the
// loss, and recreate destroys the context with every object in it before it
// makes a new one, as a driver's reset does; or it fails, when told to.
struct LossSwitch {
    // Set by a test, then reported by one checkReset and cleared.
    bool lose = false;
    // Makes the next recreate fail without making a context.
    bool cannotRecreate = false;
    // Counts recreations that got past cannotRecreate, whether or not a new context was made.
    int recreated = 0;
};

class CLosableGlContext : public IGlContext {
public:
    CLosableGlContext(std::unique_ptr<IGlContext> inner, std::shared_ptr<LossSwitch> loss)
        : m_inner(std::move(inner)), m_loss(std::move(loss)) {}
    // With no inner context, as after a refused recreation, it returns true without making
    // anything current.
    bool makeCurrent() override { return !m_inner || m_inner->makeCurrent(); }
    // There is no window, so there is nothing to swap and the drawable is 0×0.
    void swapBuffers() override {}
    void getDrawableSize(int& width, int& height) override { width = height = 0; }
    // std::exchange returns the flag and clears it, so each loss is reported by exactly one check.
    bool checkReset() override { return std::exchange(m_loss->lose, false); }
    // The old context is destroyed first, with everything made in it, and only then is a new one
    // made. A true result means failure, both when cannotRecreate is set and when no new context
    // can be made.
    bool recreate() override {
        m_inner.reset();
        if (m_loss->cannotRecreate) return true;
        std::string error;
        m_inner = createSurfacelessGlContext(error);
        ++m_loss->recreated;
        return !m_inner;
    }

private:
    std::unique_ptr<IGlContext> m_inner;
    std::shared_ptr<LossSwitch> m_loss;
};

class GpuContextLossTest : public ::testing::Test {
protected:
    // Each test gets a renderer of its own rather than sharedGpu's, since these tests destroy its
    // context. The loss switch is shared with the wrapping context.
    void SetUp() override {
        std::string error;
        auto context = createSurfacelessGlContext(error);
        if (!context) GTEST_SKIP() << "no OpenGL 3.3 context";
        gpu = std::make_shared<CGpuRenderer>(std::make_unique<CLosableGlContext>(std::move(context), loss), nullptr);
        // False means that initialisation succeeded.
        ASSERT_FALSE(gpu->initializeWithSize(kWidth, kHeight));
    }

    // Everything that lives on the GPU: uploaded images (opaque, with
    // alpha, colour-keyed, masked), a turned layer, and a group drawn into
    // a render target.
    static void busyScene(Stage& s) {
        // Adds layers only; callers flip and render.
        s.add("0", s.surface(kWidth, kHeight, 1, gradient));
        s.add("1", s.surface(16, 16, 2, disc), {{"left", "4"}, {"top", "4"}, {"rotate", "20"}});
        auto keyed = s.add("2", s.surface(12, 12, 1, [](int x, int y) { return (x + y) % 4 == 0 ? 0xFF00FF00u : 0xFF3040C0u; }),
                           {{"left", "24"}, {"top", "4"}});
        keyed->getEditablePage()->setLayerMode(LayerModeColorKey);
        std::dynamic_pointer_cast<ILayer>(keyed->getEditablePage())->setColorKey(0x00FF00);
        auto masked = s.add("3", s.surface(12, 12, 1, checker), {{"left", "40"}, {"top", "4"}});
        std::dynamic_pointer_cast<ILayer>(masked->getEditablePage())->setMask(s.surface(12, 12, 0, [](int x, int) { return x * 20; }));
        auto group = std::make_shared<CSelvaneLayer>(s.renderer, nullptr);
        s.display->getRoot()->setNode("g", group);
        group->setIntermediateRender(true);
        s.add(group, "a", s.surface(14, 14, 2, disc), {{"left", "8"}, {"top", "24"}});
        s.add(group, "b", s.surface(14, 14, 2, disc), {{"left", "16"}, {"top", "28"}, {"layermode", "add"}, {"alpha", "200"}});
    }

    std::shared_ptr<LossSwitch> loss = std::make_shared<LossSwitch>();
    std::shared_ptr<CGpuRenderer> gpu;
};

TEST_F(GpuContextLossTest, TheFrameAfterALostContextIsTheFrameBefore) {
    const std::pair<const char*, bool> cases[] = {{"still scene", false}, {"during a cross-fade", true}};
    // Each case builds a new stage and the same busy scene on the one renderer.
    for (const auto& [name, fading] : cases) {
        Stage s(gpu, false);
        busyScene(s);
        s.show();
        // The fading case swaps the background for the checker and holds a cross-fade at 0.4, so
        // the loss arrives in the middle of a transition.
        if (fading) {
            s.add("0", s.surface(kWidth, kHeight, 1, checker));
            s.display->beginTransition(TransitionCrossFade, nullptr, 0, 0);
            s.display->setTransitionAlpha(0.4f);
            s.frame();
        }
        CSurface before, after;
        s.capture(before);
        // The count is taken before the loss, so exactly one recreation is expected from the next
        // frame.
        const int recreated = loss->recreated;
        loss->lose = true;
        // This frame's checkReset sees the loss. The renderer must rebuild its GPU objects and
        // draw the same scene.
        s.frame();
        EXPECT_EQ(loss->recreated, recreated + 1) << name;
        EXPECT_FALSE(gpu->isSoftwareFallback()) << name;
        s.capture(after);
        // The tolerance is 0, so the rebuilt frame must match the captured one bit for bit.
        EXPECT_EQ(countDifferences(name, before, after, 0, false), 0) << name;
    }
}

TEST_F(GpuContextLossTest, AContextThatCannotBeMadeAgainLeavesDrawingToSoftware) {
    auto gdi = std::make_shared<CGdiRenderer>();
    gdi->initializeWithSize(kWidth, kHeight);
    // The GDI stage is the reference that the fallback must match.
    Stage s(gpu, false), reference(gdi, true);
    busyScene(s);
    busyScene(reference);
    s.show();
    reference.show();
    loss->lose = true;
    // The loss is reported and recreation is refused, so the next frame moves the GPU renderer to
    // its software fallback.
    loss->cannotRecreate = true;
    s.frame();
    // The reference gets the same frame, keeping the two stages in step.
    reference.frame();
    ASSERT_TRUE(gpu->isSoftwareFallback());
    // The layers now compose exactly as the software renderer's do.
    CSurface software, fallback;
    reference.capture(software);
    s.capture(fallback);
    EXPECT_EQ(countDifferences("fallback", software, fallback, 0, false), 0);
    // A layer added afterwards is drawn too.
    s.add("late", s.surface(8, 8, 1, [](int, int) { return 0xFFFF0000u; }), {{"left", "50"}, {"top", "36"}});
    s.show();
    s.capture(fallback);
    // (52, 38) lies inside the 8×8 layer at (50, 36). Only this pixel is checked, since the
    // reference has no such layer.
    EXPECT_EQ(fallback.getPixel(52, 38) & 0xFFFFFFu, 0xFF0000u);
}

}  // namespace
}  // namespace selvane
