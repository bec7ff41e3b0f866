/*
 * Runs the main window in-process on a tiny 1280×720 game whose boot scenario is only a label, and
 * checks the exit status: 0 for a run that ends on its frame count or a scripted close, 2 for an
 * input script that is malformed or missing, nonzero for a missing boot scenario, and 1 when no
 * display can be reached. Each test shapes the headless fixed-step RuntimeOptions that SetUp gets
 * from bootTinyGame. TearDown clears the shared variable store, which holds the ini.Boot path, so
 * the next test starts from an empty configuration.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/InProcessRun.h"
#include "app/RunMainWindow.h"
#include "config/CDynamicVariables.h"
#include "support/TempDir.h"

namespace selvane {
namespace {

class RunMainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.write("main.svt", "*start\n");
        options = test::bootTinyGame(folder.path(), 1280, 720);
    }
    void TearDown() override { CDynamicVariables::instance().clear(); }

    test::TempDir folder;
    RuntimeOptions options;
};

// 600 frames of a scenario that is only a label: the run must last the whole frame count and still
// return 0.
TEST_F(RunMainWindowTest, SixHundredHeadlessFixedStepFramesEndNormally) {
    options.frames = 600;
    EXPECT_EQ(runMainWindow(options), 0);
}

TEST_F(RunMainWindowTest, ScriptedInputIsTracedAndAScriptedCloseEndsTheRun) {
    // The click ends the scenario's click wait; the runner's debug output
    // goes to the --log file.
    folder.write("main.svt", "@[debugprint level=1 data=advanced][stop]\n");
    // Move, then click at frame 2 to end the @ wait, then close at frame 4, long before the
    // 1000-frame limit.
    folder.write("input.txt", "0 move 10 10\n2 click\n4 close\n");
    options.inputFile = (folder.path() / "input.txt").string();
    options.logPath = (folder.path() / "trace.txt").string();
    options.logLevel = 1;
    options.frames = 1000;
    EXPECT_EQ(runMainWindow(options), 0);
    const std::string trace = folder.read("trace.txt");
    EXPECT_NE(trace.find("main.svt(1): advanced"), std::string::npos) << trace;
}

TEST_F(RunMainWindowTest, BadInputFilesAndAMissingBootScenarioFail) {
    // The second line gives a click with only one coordinate, which makes the script malformed; a
    // missing input file gets the same status 2.
    folder.write("bad.txt", "0 click\n1 click 5\n");
    options.inputFile = (folder.path() / "bad.txt").string();
    EXPECT_EQ(runMainWindow(options), 2);
    options.inputFile = (folder.path() / "missing.txt").string();
    EXPECT_EQ(runMainWindow(options), 2);
    options.inputFile.clear();
    // The input file is cleared first so that only the missing boot scenario can cause this
    // failure.
    CDynamicVariables::instance().setString("ini.Boot", (folder.path() / "nothing.svt").string());
    options.frames = 1;
    EXPECT_NE(runMainWindow(options), 0);
}

TEST_F(RunMainWindowTest, NoDisplaySaysSoAndFails) {
    // An X11 display that does not exist: the desktop cannot be reached at
    // all, which is not the same failure as a desktop too small.
    const std::string savedDriver = std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "";
    const std::string savedDisplay = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    // Forces the X11 driver on a display number that does not exist; headless is turned off so the
    // run really tries to open a window.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("DISPLAY", ":32000", 1);
    options.headless = false;
    options.frames = 1;
    testing::internal::CaptureStderr();
    const int status = runMainWindow(options);
    const std::string errors = testing::internal::GetCapturedStderr();
    // Both variables are put back before the checks, so a failed expectation cannot leave this
    // process pointed at the dead display.
    setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
    if (savedDisplay.empty()) unsetenv("DISPLAY");
    else setenv("DISPLAY", savedDisplay.c_str(), 1);
    EXPECT_EQ(status, 1);
    EXPECT_NE(errors.find("no display"), std::string::npos) << errors;
    // The desktop-size message must not appear: an unreachable display has to be told apart from
    // one that is too small.
    EXPECT_EQ(errors.find("デスクトップ解像度"), std::string::npos) << errors;
}

}  // namespace
}  // namespace selvane
