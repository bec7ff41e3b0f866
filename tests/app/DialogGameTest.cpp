// The dialog tag in whole headless runs: answered by scripted clicks, keys
// and taps at its buttons, deaf in its first half second, its text field fed
// by the input method and the clipboard, closed by a handled window button,
// and never part of a captured picture.
#include <gtest/gtest.h>

#include <span>

#include "app/InProcessRun.h"
#include "app/RunMainWindow.h"
#include "config/CDynamicVariables.h"
#include "render/CPng.h"
#include "render/CSurface.h"
#include "support/TempDir.h"

namespace selvane {
namespace {

// A 320×240 game: the Quit dialog's client area is 240×80 at (40, 80); OK
// covers (50-149, 120-149) and Cancel (170-269, 120-149).
class DialogGameTest : public ::testing::Test {
protected:
    void SetUp() override {
        options = test::bootTinyGame(folder.path(), 320, 240);
        options.frames = 90;
        options.dumpVarsPath = (folder.path() / "vars.json").string();
        options.inputFile = (folder.path() / "input.txt").string();
    }
    void TearDown() override { CDynamicVariables::instance().clear(); }

    // Runs main.svt with this scripted input; the variables as JSON.
    std::string run(const std::string& input) {
        folder.write("input.txt", input);
        EXPECT_EQ(runMainWindow(options), 0);
        return folder.read("vars.json");
    }

    test::TempDir folder;
    RuntimeOptions options;
};

bool holds(const std::string& json, const std::string& pair) { return json.find(pair) != std::string::npos; }

TEST_F(DialogGameTest, ClicksKeysAndTapsAnswerAndTheScriptGoesOn) {
    folder.write("main.svt", "*start\n[dialog title=Quit message=\"Really quit?\" varname=answer][var name=after data=1][stop]\n");
    const struct {
        const char* input;
        const char* answer;  // none: still open
    } cases[] = {
        {"40 click 100 135\n", "1"},
        {"40 click 220 135\n", "0"},
        {"40 move 220 135\n41 down 01\n42 move 100 135\n43 up 01\n", nullptr},  // pressed on Cancel, let go on OK
        {"40 press RETURN\n", "1"},
        {"40 press ESCAPE\n", "0"},
        {"40 touch-down 1 220 135\n42 touch-up 1\n", "0"},
        {"40 touch-down 1 100 135\n42 touch-up 1 100 135\n", "1"},
        {"5 press RETURN\n8 click 100 135\n", nullptr},  // within the first half second
        {"5 press RETURN\n40 press ESCAPE\n", "0"},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const std::string vars = run(c.input);
        if (c.answer) {
            std::string pair = "\"answer\": \"";
            pair += c.answer;
            pair += '"';
            EXPECT_TRUE(holds(vars, pair)) << c.input << vars;
            EXPECT_TRUE(holds(vars, "\"after\": \"1\"")) << c.input << vars;
        } else {
            EXPECT_FALSE(holds(vars, "\"answer\"")) << c.input << vars;
            EXPECT_FALSE(holds(vars, "\"after\"")) << c.input << vars;
        }
    }
}


TEST_F(DialogGameTest, TheTextFieldKeepsAtMostItsSizeInCharacters) {
    // Five characters offered, three kept: each is three bytes in UTF-8.
    folder.write("main.svt", "*start\n[dialog title=Name message=たろうまる textfield=name textfieldsize=3][stop]\n");
    const std::string vars = run("40 press RETURN\n");
    EXPECT_TRUE(holds(vars, "\"name\": \"たろう\"")) << vars;
    EXPECT_FALSE(holds(vars, "\"answer\"")) << vars;  // no varname: no result variable
}

TEST_F(DialogGameTest, TheTextFieldTakesTheInputMethodsCommitAndAPaste) {
    // The game copies a text; the dialog's field starts with "a".
    folder.write("main.svt",
                 "*start\n[lua]\nfunction copy(e) e:writeClipboard('花子\\nsecond line') end\n[/lua]\n"
                 "[calllua function=copy]\n"
                 "[dialog title=Name message=a textfield=name varname=answer][stop]\n");
    const struct {
        const char* input;
        const char* name;
    } cases[] = {
        // Backspace and Return while composing are the input method's.
        {"10 compose たろう\n38 press 08\n40 press RETURN\n42 text 太郎\n50 press RETURN\n", "a太郎"},
        // A composition ended without a commit leaves nothing.
        {"10 compose たろう\n20 compose \"\"\n40 press RETURN\n", "a"},
        // Ctrl+V pastes the first line of what the game copied.
        {"40 down CONTROL\n41 press V\n43 up CONTROL\n45 press RETURN\n", "a花子"},
        {"40 press V\n45 press RETURN\n", "a"},  // V alone types nothing: text comes as text
    };
    for (const auto& c : cases) {
        const std::string vars = run(c.input);
        std::string pair = "\"name\": \"";
        pair += c.name;
        pair += '"';
        EXPECT_TRUE(holds(vars, pair)) << c.input << vars;
        EXPECT_TRUE(holds(vars, "\"answer\": \"1\"")) << c.input << vars;
    }
}

TEST_F(DialogGameTest, AHandledWindowButtonClosesTheDialogWithNothing) {
    folder.write("main.svt",
                 "*start\n[setonwindowbutton label=closing]\n"
                 "[dialog title=Name message=Taro textfield=name varname=answer][stop]\n"
                 "*closing\n[var name=closing data=$s.status.windowbutton+10][stop]\n");
    const std::string vars = run("10 close\n40 press RETURN\n");
    EXPECT_TRUE(holds(vars, "\"answer\": \"0\"")) << vars;
    EXPECT_TRUE(holds(vars, "\"name\": \"\"")) << vars;
    EXPECT_TRUE(holds(vars, "\"closing\": \"10\"")) << vars;
}

TEST_F(DialogGameTest, CapturesNeverHoldTheDialog) {
    // The dialog stays open to the end; the screenshot is the game's picture.
    folder.write("main.svt", "*start\n[dialog title=Quit message=\"Really quit?\" varname=answer][stop]\n");
    options.screenshotPath = (folder.path() / "shot.png").string();
    folder.write("input.txt", "");
    for (const RendererRequest renderer : {RendererRequest::Software, RendererRequest::Gpu}) {
        options.renderer = renderer;
        // Mesa's llvmpipe serves where there is no graphics card.
        if (runMainWindow(options) != 0 && renderer == RendererRequest::Gpu) GTEST_SKIP() << "no OpenGL 3.3 context";
        const std::string png = folder.read("shot.png");
        CSurface shot;
        ASSERT_FALSE(CPng().load(shot, std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size())));
        EXPECT_EQ(shot.getPixel(160, 135) & 0xFFFFFF, shot.getPixel(5, 5) & 0xFFFFFF);
    }
}

}  // namespace
}  // namespace selvane
