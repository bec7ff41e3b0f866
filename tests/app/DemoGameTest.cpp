// The demo game run in-process the way the program runs it: start-up, the
// main window on the headless back-end, the engine with its display, on the
// virtual clock. A frame in the middle of its picture show (sprites placed by
// lyc/lyprop, moved by lytween, shown by flip) must match a golden PNG made by
// this run and checked by eye once; SELVANE_UPDATE_GOLDEN=1 writes it again
// after an intended change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>

#include "app/Process.h"
#include "app/RunMainWindow.h"
#include "config/CDynamicVariables.h"
#include "files/CPackFile.h"
#include "files/MainPackPath.h"
#include "files/NativePath.h"
#include "render/CPng.h"
#include "render/CSurface.h"
#include "support/TempDir.h"

namespace selvane {
namespace {

std::string demoFolder() { return std::string(SELVANE_SOURCE_DIR) + "/examples/demo"; }

bool loadPng(const std::string& path, CSurface& surface) {
    const std::string bytes = test::readFile(path);
    return bytes.empty() ||
           CPng().load(surface, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Frame 300 of the demo, run headless with the given renderer, into `frame`.
// False when the run could not be made.
bool runDemo(RendererRequest renderer, test::TempDir& dir, CSurface& frame) {
    const std::string savedBase = defaultBaseDirectory();
    RuntimeOptions options;
    options.gamePath = demoFolder();
    options.saveDirectory = dir.str() + "/save";
    options.headless = true;
    options.fixedStep = true;
    options.frames = 300;
    options.screenshotPath = dir.str() + "/frame.png";
    options.renderer = renderer;
    int status = 1;
    {
        SingleInstanceLock lock;
        if (startUp(options, "/nonexistent/selvane", lock).proceed) status = runMainWindow(options);
    }
    CDynamicVariables::release();
    setTextEncoding(TextEncoding::Utf8);
    setDefaultBaseDirectory(savedBase);
    setMainPackPath("");
    CPackFile::clearCaches();
    return status == 0 && !loadPng(options.screenshotPath, frame);
}

const std::string& goldenFrame() {
    static const std::string path = std::string(SELVANE_SOURCE_DIR) + "/tests/data/app/demo-frame300.png";
    return path;
}

TEST(DemoGame, FrameThreeHundredOfThePictureShowMatchesItsGolden) {
    test::TempDir dir;
    CSurface frame, expected;
    ASSERT_TRUE(runDemo(RendererRequest::Software, dir, frame));
    const std::string& golden = goldenFrame();

    if (std::getenv("SELVANE_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
        std::filesystem::copy_file(dir.str() + "/frame.png", golden, std::filesystem::copy_options::overwrite_existing);
    }
    ASSERT_FALSE(loadPng(golden, expected)) << golden;
    ASSERT_EQ(frame.getWidth(), expected.getWidth());
    ASSERT_EQ(frame.getHeight(), expected.getHeight());
    int differing = 0;
    for (int y = 0; y < frame.getHeight(); ++y)
        for (int x = 0; x < frame.getWidth(); ++x)
            if (frame.getPixel(x, y) != expected.getPixel(x, y)) ++differing;
    EXPECT_EQ(differing, 0);
}

// The same frame composed by the GPU renderer looks the same: only the
// borders of the turned card and the scaled star may differ visibly.
TEST(DemoGame, TheGpuRendererShowsTheSamePicture) {
    test::TempDir dir;
    CSurface frame, expected;
    if (!runDemo(RendererRequest::Gpu, dir, frame)) GTEST_SKIP() << "no OpenGL 3.3 context";
    ASSERT_FALSE(loadPng(goldenFrame(), expected));
    ASSERT_EQ(frame.getWidth(), expected.getWidth());
    ASSERT_EQ(frame.getHeight(), expected.getHeight());
    int differing = 0;
    for (int y = 0; y < frame.getHeight(); ++y)
        for (int x = 0; x < frame.getWidth(); ++x)
            for (int shift = 0; shift < 24; shift += 8)
                if (std::abs(static_cast<int>((frame.getPixel(x, y) >> shift) & 0xFF) -
                             static_cast<int>((expected.getPixel(x, y) >> shift) & 0xFF)) > 4) {
                    ++differing;
                    break;
                }
    EXPECT_LT(differing, frame.getWidth() * frame.getHeight() / 200);  // 0.5 %
}

}  // namespace
}  // namespace selvane
