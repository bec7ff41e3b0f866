/*
 * Tests CSurface's creation rules, pixel layout and edge padding, then the choice between a GPU
 * and a software renderer and the settings that steer that choice. create returns true on failure,
 * and a failed create leaves the surface empty. PaddedSurface keeps its pixels in a larger
 * CSurface so padEdges can be checked against the spare column and row. The renderer tests build
 * FakeRenderers that share one log, and compare it with the expected list of initialised names for
 * each case.
 */
#include "FakeRenderer.h"

#include "render/CSurface.h"
#include "render/ImageLimits.h"
#include "render/RenderSettings.h"
#include "render/RendererChoice.h"
#include "config/CDynamicVariables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace selvane {
namespace {

TEST(SurfaceTest, CreateRefusesBadFormatsAndSizesWithoutKeepingTheOldBuffer)
{
    struct Case {
        int width, height, format;
        bool fails;
    };
    // Formats 0 to 2 and sizes from 0 × 0 up to kMaxImageSide per side succeed; format 3, negative
    // formats or sizes, and one pixel past the limit on either side fail.
    const Case cases[] = {
        {4, 3, 0, false}, {4, 3, 1, false}, {4, 3, 2, false},  {0, 0, 2, false},
        {4, 3, 3, true},  {4, 3, -1, true}, {-1, 3, 2, true},  {4, -3, 2, true},
        {int(kMaxImageSide) + 1, 1, 2, true}, {1, int(kMaxImageSide) + 1, 0, true},
    };
    for (const auto& c : cases) {
        CSurface surface;
        // A 2 × 2 buffer comes first, so each failing case shows the old buffer is discarded
        // rather than kept.
        ASSERT_FALSE(surface.create(2, 2, 2, 0));
        EXPECT_EQ(surface.create(c.width, c.height, c.format, 7), c.fails) << c.width << "x" << c.height << " f" << c.format;
        if (c.fails) {
            EXPECT_EQ(surface.getWidth(), 0);
            EXPECT_EQ(surface.getLine(0), nullptr);
        } else {
            EXPECT_EQ(surface.getFlags(), 7);
            // Format 0 uses 1 byte per pixel and the others 4, so 4 × 3 is 48 bytes in format 2
            // and 12 in format 0.
            EXPECT_EQ(surface.getByteSize(), std::size_t(c.width * c.height * (c.format == 0 ? 1 : 4)));
        }
    }
}

TEST(SurfaceTest, EmptySurfaceHasNoLines)
{
    CSurface fresh;
    EXPECT_EQ(fresh.getLine(0), nullptr);
    // A fresh surface reports format 2.
    EXPECT_EQ(fresh.getFormat(), 2);
    CSurface empty;
    ASSERT_FALSE(empty.create(0, 0, 2, 0));
    EXPECT_EQ(empty.getLine(0), nullptr);
    // Reading any pixel of an empty surface gives 0.
    EXPECT_EQ(empty.getPixel(0, 0), 0u);
    empty.fill(0xFFFFFFFF);   // nothing to fill, nothing to crash
}

TEST(SurfaceTest, PixelsAreStoredBlueGreenRedAlpha)
{
    CSurface surface;
    ASSERT_FALSE(surface.create(3, 2, 2, 0));
    surface.fill(0x80112233);
    const std::uint8_t* line = surface.getLine(1);
    ASSERT_NE(line, nullptr);
    // Pixel (2, 1) starts at byte 2 × 4 = 8 of row 1, and 0x80112233 lies there low byte first:
    // 0x33, 0x22, 0x11, 0x80.
    EXPECT_EQ(line[8], 0x33);
    EXPECT_EQ(line[9], 0x22);
    EXPECT_EQ(line[10], 0x11);
    EXPECT_EQ(line[11], 0x80);
    EXPECT_EQ(surface.getPixel(2, 1), 0x80112233u);
    // x = 3 equals the width, so it is outside; likewise row 2 of a 2-row surface has no line.
    EXPECT_EQ(surface.getPixel(3, 1), 0u) << "outside reads nothing";
    EXPECT_EQ(surface.getLine(2), nullptr);
    surface.clear();
    EXPECT_EQ(surface.getPixel(0, 0), 0u);

    CSurface plane;
    ASSERT_FALSE(plane.create(5, 1, 0, 0));
    // One byte per pixel, so 5 pixels give a pitch of 5.
    EXPECT_EQ(plane.getPitch(), 5);
    plane.fill(0x1234);
    // Only the low byte, 0x34, of the fill value fits a one-byte pixel.
    EXPECT_EQ(plane.getPixel(4, 0), 0x34u);
}

// A surface whose storage is larger than the image, as a texture rounded up
// to a power of two is.
class PaddedSurface : public CSurface {
public:
    // Records the requested size and allocates one extra column and row in storage, leaving them
    // for padEdges.
    bool create(int width, int height, int format, int flags) override
    {
        m_width = width;
        m_height = height;
        return storage.create(width + 1, height + 1, format, flags);
    }
    int getWidth() const override { return m_width; }
    int getHeight() const override { return m_height; }
    int getAllocatedWidth() const override { return m_width + 1; }
    int getAllocatedHeight() const override { return m_height + 1; }
    // Rows come from storage, so their stride is that of the wider allocation.
    std::uint8_t* getLine(int y) override { return storage.getLine(y); }
    void padEdges() override { padSurfaceEdges(*this); }
    CSurface storage;

private:
    int m_width = 0;
    int m_height = 0;
};

TEST(SurfaceTest, PadEdgesCopiesTheLastColumnAndRowIntoSpareStorage)
{
    PaddedSurface surface;
    ASSERT_FALSE(surface.create(2, 2, 2, 0));
    const std::uint32_t pixels[2][2] = {{1, 2}, {3, 4}};
    for (int y = 0; y < 2; ++y)
        std::memcpy(surface.getLine(y), pixels[y], 8);
    surface.padEdges();
    // Column 2 repeats column 1 (2 and 4), row 2 repeats row 1 (3 and 4), and the corner takes the
    // last pixel, 4.
    EXPECT_EQ(surface.storage.getPixel(2, 0), 2u);
    EXPECT_EQ(surface.storage.getPixel(2, 1), 4u);
    EXPECT_EQ(surface.storage.getPixel(0, 2), 3u);
    EXPECT_EQ(surface.storage.getPixel(1, 2), 4u);
    EXPECT_EQ(surface.storage.getPixel(2, 2), 4u);
}

TEST(RendererChoiceTest, SoftwareWhenForcedOrWhenTheGpuCannotStart)
{
    // The switch is an "fsr" argument name matched without regard to case; the same text as the
    // value of positional argument "0" does not count, and the second parameter forces software on
    // its own.
    EXPECT_TRUE(softwareRenderForced({{"fsr", ""}}, false));
    EXPECT_TRUE(softwareRenderForced({{"0", "game"}, {"FSR", ""}}, false));
    EXPECT_FALSE(softwareRenderForced({{"0", "fsr"}}, false)) << "a positional argument is not the switch";
    EXPECT_TRUE(softwareRenderForced({}, true));
    EXPECT_FALSE(softwareRenderForced({{"fullscreen", ""}}, false));

    struct Case {
        bool forced, gpuExists, gpuFails;
        bool software;
        std::vector<std::string> initialised;
    };
    // A working GPU appears alone in the log; one that fails is followed by the software renderer;
    // a missing GPU or a forced switch logs only the software renderer.
    const Case cases[] = {
        {false, true, false, false, {"gpu"}},
        {false, true, true, true, {"gpu", "soft"}},
        {false, false, false, true, {"soft"}},
        {true, true, false, true, {"soft"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> log;
        auto gpu = [&]() -> std::shared_ptr<IGraphicsRenderer> {
            return c.gpuExists ? std::make_shared<test::FakeRenderer>(c.gpuFails, &log, "gpu") : nullptr;
        };
        auto soft = [&]() -> std::shared_ptr<IGraphicsRenderer> {
            return std::make_shared<test::FakeRenderer>(true, &log, "soft");
        };
        const RendererChoice choice = chooseRenderer(c.forced, nullptr, gpu, soft);
        // Every case ends with a renderer.
        EXPECT_NE(choice.renderer, nullptr);
        EXPECT_EQ(choice.software, c.software);
        EXPECT_EQ(log, c.initialised);
    }
}

TEST(RendererChoiceTest, SettingsComeFromTheConfigurationStore)
{
    // The store is a process-wide singleton, cleared before and after so other tests see none of
    // these values.
    auto& store = CDynamicVariables::instance();
    store.clear();
    EXPECT_FALSE(softwareRenderForced());
    // An empty store means no forcing and a budget of 0.
    EXPECT_EQ(surfaceCacheBudget(), 0);
    store.setMap("ApplicationArguments", {{"fsr", ""}});
    // 64 << 20 is 67108864 bytes, 64 MiB, expected back unchanged.
    store.setInt("ini.SurfaceCacheSize", 64 << 20);
    EXPECT_TRUE(softwareRenderForced());
    EXPECT_EQ(surfaceCacheBudget(), 64 << 20);
    store.setMap("ApplicationArguments", {});
    // The ini flag forces software with no arguments at all.
    store.setBool("ini.ForceSoftwareRender", true);
    store.setInt("ini.SurfaceCacheSize", -5);
    EXPECT_TRUE(softwareRenderForced());
    // A negative cache size gives a budget of 0.
    EXPECT_EQ(surfaceCacheBudget(), 0);
    store.clear();
}

}  // namespace
}  // namespace selvane
