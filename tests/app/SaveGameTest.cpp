// A whole game run in-process twice: the first run builds layers, lets a
// tween finish, saves and stops at a click wait; the second boots a scenario
// that only loads that save. Both screens must be the same, pixel for pixel.
#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <string>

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

bool loadPng(const std::string& path, CSurface& surface) {
    const std::string bytes = test::readFile(path);
    return bytes.empty() ||
           CPng().load(surface, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Runs the game in `folder` headless for `frames` frames and writes the last
// frame to `screenshot`.
void runGame(const test::TempDir& dir, const std::string& screenshot, int frames) {
    const std::string savedBase = defaultBaseDirectory();
    RuntimeOptions options;
    options.gamePath = dir.str() + "/game";
    options.saveDirectory = dir.str() + "/save";
    options.headless = true;
    options.fixedStep = true;
    options.frames = frames;
    options.screenshotPath = screenshot;
    {
        SingleInstanceLock lock;
        ASSERT_TRUE(startUp(options, "/nonexistent/selvane", lock).proceed);
        EXPECT_EQ(runMainWindow(options), 0);
    }
    CDynamicVariables::release();
    setTextEncoding(TextEncoding::Utf8);
    setDefaultBaseDirectory(savedBase);
    setMainPackPath("");
    CPackFile::clearCaches();
}

TEST(SaveGame, LayersAndFinishedTweensLoadIntoTheSameScreen) {
    test::TempDir dir;
    dir.write("game/system.ini", "[WINDOWS]\nWIDTH=160\nHEIGHT=120\nCHARSET=UTF-8\n");
    dir.write("game/main.svt",
              "[lyc id=bg width=160 height=120 color=0x336699]\n"
              "[lyc id=sprites.box width=20 height=10 color=0xff8800]\n"
              "[lyprop id=sprites.box left=10 top=30 alpha=200]\n"
              "[lyc id=sprites.dot width=6 height=6 color=0x00ff00]\n"
              "[lytween id=sprites.dot param=left from=0 to=120 time=200]\n"
              "[lytween id=sprites.box param=rotate from=0 to=30 time=200]\n"
              "[flip]\n[wait time=400]\n[save file=slot.dat]\n@\n");
    runGame(dir, dir.str() + "/saved.png", 60);
    ASSERT_TRUE(dir.exists("save/slot.dat"));

    dir.write("game/main.svt", "[lyc id=other width=160 height=120 color=0xffffff][flip]\n"
                               "[load file=slot.dat]\n[var name=never data=1]\n");
    runGame(dir, dir.str() + "/loaded.png", 10);

    CSurface saved, loaded;
    ASSERT_FALSE(loadPng(dir.str() + "/saved.png", saved));
    ASSERT_FALSE(loadPng(dir.str() + "/loaded.png", loaded));
    ASSERT_EQ(saved.getWidth(), loaded.getWidth());
    ASSERT_EQ(saved.getHeight(), loaded.getHeight());
    int differing = 0, coloured = 0;
    for (int y = 0; y < saved.getHeight(); ++y) {
        for (int x = 0; x < saved.getWidth(); ++x) {
            if (saved.getPixel(x, y) != loaded.getPixel(x, y)) ++differing;
            if (saved.getPixel(x, y) != saved.getPixel(0, 0)) ++coloured;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(coloured, 100);  // the sprites are there
}

}  // namespace
}  // namespace selvane
