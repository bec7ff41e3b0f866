// The ime tag in a running game: a tiny scenario run headless on the virtual
// clock (about 16.7 ms a frame) in both engine encodings, typed through
// scripted text, composition and keys, with the variables at exit.
#include <gtest/gtest.h>

#include <span>

#include "app/InProcessRun.h"
#include "app/RunMainWindow.h"
#include "config/CDynamicVariables.h"
#include "files/CharacterSet.h"
#include "files/TextEncoding.h"
#include "render/CPng.h"
#include "render/CSurface.h"
#include "support/TempDir.h"

namespace selvane {
namespace {

class TextEntryGame : public ::testing::TestWithParam<TextEncoding> {
protected:
    void SetUp() override {
        options = test::bootTinyGame(folder.path(), 640, 480);
        setTextEncoding(GetParam());
    }
    void TearDown() override {
        CDynamicVariables::instance().clear();
        setTextEncoding(TextEncoding::Utf8);
    }

    // Runs the UTF-8 `scenario`, stored in the game's encoding, for `frames`
    // frames; the variables at exit as JSON (UTF-8) without blanks.
    std::string run(const std::string& scenario, const std::string& input, long long frames,
                    const std::string& screenshot = "") {
        folder.write("main.svt", utf8ToEngine(scenario, GetParam()));
        folder.write("input.txt", input);
        options.frames = frames;
        options.inputFile = (folder.path() / "input.txt").string();
        options.dumpVarsPath = (folder.path() / "vars.json").string();
        options.logPath = (folder.path() / "log.txt").string();
        options.logLevel = 1;
        options.screenshotPath = screenshot;
        EXPECT_EQ(runMainWindow(options), 0);
        return test::dumpedVariables(options.dumpVarsPath);
    }
    static bool has(const std::string& vars, const std::string& name, const std::string& value) {
        return vars.find("\"" + name + "\":\"" + value + "\"") != std::string::npos;
    }

    test::TempDir folder;
    RuntimeOptions options;
};

constexpr const char* kField =
    "[automode allow=1]"
    "[ime type=field left=100 top=200 width=300 height=30 default=\u5c71\u7530 varname=name]"
    "[var name=after data=1][stop]\n";

// Typed text joins the default name at once; an Enter within the field's
// first second ends nothing; Backspace takes a whole character back; the
// Enter after that second ends the wait with the text in the variable, in
// the game's encoding. Keys typed meanwhile are the field's: A does not
// switch auto mode on.
TEST_P(TextEntryGame, AFieldTakesTypedTextAndEndsWithEnterAfterItsFirstSecond) {
    const std::string input = "5 text \u592a\u90ce\n"
                              "10 press RETURN\n"
                              "20 press A\n"
                              "70 press 08\n"
                              "80 press RETURN\n";
    std::string vars = run(kField, input, 60);
    EXPECT_TRUE(has(vars, "name", "\u5c71\u7530\u592a\u90ce")) << vars;
    EXPECT_FALSE(has(vars, "after", "1")) << "Enter in the first second";
    EXPECT_TRUE(has(vars, "s.status.automode", "0")) << "the key was the field's";
    vars = run(kField, input, 100);
    EXPECT_TRUE(has(vars, "name", "\u5c71\u7530\u592a")) << vars;
    EXPECT_TRUE(has(vars, "after", "1"));
}

// The field is drawn over the game picture while it is open (a white box
// with a grey border at its rectangle) and is gone once Enter ended it.
TEST_P(TextEntryGame, TheFieldIsShownWhileOpenAndRemovedAfterEnter) {
    const auto pixel = [this](int frames, int x, int y) {
        const std::string shot = (folder.path() / "shot.png").string();
        run(kField, "5 text \u592a\u90ce\n70 press RETURN\n", frames, shot);
        const std::string bytes = folder.read("shot.png");
        CSurface surface;
        if (CPng().load(surface, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())))
            return 0xDEADu;
        return surface.getPixel(x, y) & 0xFFFFFFu;
    };
    EXPECT_EQ(pixel(30, 100, 200), 0x808080u) << "the border";
    EXPECT_EQ(pixel(30, 395, 215), 0xFFFFFFu) << "inside, right of the text";
    EXPECT_EQ(pixel(30, 99, 200), 0u) << "outside";
    EXPECT_EQ(pixel(80, 395, 215), 0u) << "removed after Enter";
}

// The in-game entry draws into the message layer, commits what the input
// method composed, removes whole characters and ends on the first Enter.
TEST_P(TextEntryGame, TheInGameEntryCommitsCompositionsAndEndsOnEnter) {
    const std::string game = "[ime default=\u30cf\u30eb varname=hero][var name=after data=1][stop]\n";
    const std::string input = "3 compose \u3042\u3044\n"
                              "4 press RETURN\n"  // the input method's own while it composes
                              "6 text \u3042\u3044\n"
                              "8 press 08\n"
                              "12 press RETURN\n";
    std::string vars = run(game, input, 10);
    EXPECT_TRUE(has(vars, "hero", "\u30cf\u30eb\u3042")) << vars;
    EXPECT_FALSE(has(vars, "after", "1"));
    vars = run(game, input, 15);
    EXPECT_TRUE(has(vars, "hero", "\u30cf\u30eb\u3042")) << vars;
    EXPECT_TRUE(has(vars, "after", "1"));
}

// A field that cannot be shown could never be ended by Enter: the script goes
// on at once and says why in the log.
TEST_P(TextEntryGame, AFieldThatCannotBeShownDoesNotHoldTheScript) {
    const std::string vars = run("[ime type=field width=0 height=0 varname=name][var name=after data=1][stop]\n",
                                 "", 5);
    EXPECT_TRUE(has(vars, "after", "1")) << vars;
    EXPECT_NE(folder.read("log.txt").find("テキストフィールドを作成できない"),
              std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Encodings, TextEntryGame, ::testing::Values(TextEncoding::Utf8, TextEncoding::ShiftJis),
                         [](const auto& info) { return info.param == TextEncoding::Utf8 ? "Utf8" : "ShiftJis"; });

}  // namespace
}  // namespace selvane
