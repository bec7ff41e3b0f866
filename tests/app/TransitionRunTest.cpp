// Transitions in a whole headless run: the runner's transition wait, a click
// that finishes it, and one that may not.
#include <gtest/gtest.h>

#include "app/InProcessRun.h"
#include "app/RunMainWindow.h"
#include "config/CDynamicVariables.h"
#include "support/TempDir.h"

namespace selvane {
namespace {

class TransitionRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        options = test::bootTinyGame(folder.path(), 320, 240);
        options.logPath = (folder.path() / "trace.txt").string();
        options.logLevel = 1;
    }
    void TearDown() override { CDynamicVariables::instance().clear(); }

    test::TempDir folder;
    RuntimeOptions options;
};

TEST_F(TransitionRunTest, AClickFinishesATransitionUnlessItsInputForbidsIt) {
    folder.write("main.svt",
                 "*start\n"
                 "[trans type=1 time=100000][debugprint level=1 data=first]\n"
                 "[trans type=1 time=100000 input=0][debugprint level=1 data=second]\n");
    folder.write("input.txt", "0 move 10 10\n10 click\n30 click\n");
    options.inputFile = (folder.path() / "input.txt").string();
    options.frames = 60;
    EXPECT_EQ(runMainWindow(options), 0);
    const std::string trace = folder.read("trace.txt");
    EXPECT_NE(trace.find("first"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("second"), std::string::npos) << trace;
}

TEST_F(TransitionRunTest, ATransitionEndsByItselfAndTheScriptGoesOn) {
    folder.write("main.svt", "*start\n[trans type=1 time=300 input=0][trans type=0][debugprint level=1 data=done]\n");
    options.frames = 40;  // 300 ms is 18 frames
    EXPECT_EQ(runMainWindow(options), 0);
    EXPECT_NE(folder.read("trace.txt").find("done"), std::string::npos);
}

TEST_F(TransitionRunTest, TheGpuRendererRunsHeadlessWhenAskedFor) {
    // Mesa's llvmpipe serves where there is no graphics card; a machine with
    // no OpenGL at all ends the run with an error instead of falling back.
    folder.write("main.svt", "*start\n[trans type=1 time=100][debugprint level=1 data=done]\n");
    options.frames = 20;
    options.renderer = RendererRequest::Gpu;
    options.screenshotPath = (folder.path() / "shot.png").string();
    const int status = runMainWindow(options);
    if (status != 0) GTEST_SKIP() << "no OpenGL 3.3 context";
    EXPECT_NE(folder.read("trace.txt").find("done"), std::string::npos);
    EXPECT_FALSE(folder.read("shot.png").empty());
}

}  // namespace
}  // namespace selvane
