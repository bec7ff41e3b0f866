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
#include "app/InProcessRun.h"
#include "support/TempDir.h"

namespace selvane {
namespace {

std::string demoFolder() { return std::string(SELVANE_SOURCE_DIR) + "/examples/demo"; }

bool loadPng(const std::string& path, CSurface& surface) {
    const std::string bytes = test::readFile(path);
    return bytes.empty() ||
           CPng().load(surface, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

TEST(DemoGame, FrameThreeHundredOfThePictureShowMatchesItsGolden) {
    test::TempDir dir;
    RuntimeOptions options;
    options.gamePath = demoFolder();
    options.saveDirectory = dir.str() + "/save";
    options.headless = true;
    options.fixedStep = true;
    options.frames = 300;
    options.screenshotPath = dir.str() + "/frame.png";
    ASSERT_EQ(test::runInProcess(options), 0);

    const std::string golden = std::string(SELVANE_SOURCE_DIR) + "/tests/data/app/demo-frame300.png";
    if (std::getenv("SELVANE_UPDATE_GOLDEN")) {
        std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
        std::filesystem::copy_file(options.screenshotPath, golden, std::filesystem::copy_options::overwrite_existing);
    }
    CSurface frame, expected;
    ASSERT_FALSE(loadPng(options.screenshotPath, frame));
    ASSERT_FALSE(loadPng(golden, expected)) << golden;
    ASSERT_EQ(frame.getWidth(), expected.getWidth());
    ASSERT_EQ(frame.getHeight(), expected.getHeight());
    int differing = 0;
    for (int y = 0; y < frame.getHeight(); ++y)
        for (int x = 0; x < frame.getWidth(); ++x)
            if (frame.getPixel(x, y) != expected.getPixel(x, y)) ++differing;
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace selvane
