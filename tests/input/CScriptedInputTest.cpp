/*
 * Tests CScriptedInput, which parses a text script of "FRAME ACTION args" lines into PlatformEvent
 * actions grouped by frame, read back with actionsAt. A line may carry a # comment, end in CRLF,
 * or be blank. Actions on one frame keep their line order, and one action can spread over two
 * frames. On failure parse returns true, fills the error with a "line N:" message, and leaves the
 * script empty.
 */
#include <gtest/gtest.h>

#include "input/CScriptedInput.h"

namespace selvane {
namespace {

TEST(CScriptedInput, ExpandsActionsIntoDesktopEventsFrameByFrame) {
    CScriptedInput script;
    std::string error;
    ASSERT_FALSE(script.parse("# a comment\n"
                              "3 press space   # trailing comment\r\n"
                              "\n"
                              "0 click 10 20\n"
                              "5 wheel down\n"
                              "6 press 5\n"
                              "6 press 01\n"
                              "9 close\n",
                              error))
        << error;
    // A click with a place becomes a game-coordinate MouseMove and a left button down on its own
    // frame, and a button up one frame later.
    const auto frame0 = script.actionsAt(0);
    ASSERT_EQ(frame0.size(), 2u);
    EXPECT_EQ(frame0[0].event.type, PlatformEventType::MouseMove);
    EXPECT_TRUE(frame0[0].gameCoordinates);
    EXPECT_EQ(frame0[0].event.x, 10);
    EXPECT_EQ(frame0[1].event.type, PlatformEventType::MouseButtonDown);
    EXPECT_EQ(frame0[1].event.code, 1);
    EXPECT_EQ(script.actionsAt(1).at(0).event.type, PlatformEventType::MouseButtonUp);
    // press splits the same way: KeyDown on frame 3, then KeyUp on frame 4.
    EXPECT_EQ(script.actionsAt(3).at(0).event.code, 32);
    EXPECT_EQ(script.actionsAt(4).at(0).event.type, PlatformEventType::KeyUp);
    // wheel down is one notch of -120.
    EXPECT_EQ(script.actionsAt(5).at(0).event.wheelDelta, -120);
    const auto frame6 = script.actionsAt(6);
    ASSERT_EQ(frame6.size(), 2u);
    // A one-character key is taken as that character itself. The two-character "01" is read as a
    // number, giving code 1.
    EXPECT_EQ(frame6[0].event.code, '5');
    EXPECT_EQ(frame6[1].event.type, PlatformEventType::MouseButtonDown);  // code 1 is the left button
    EXPECT_EQ(script.actionsAt(9).at(0).event.type, PlatformEventType::CloseRequested);
    // A frame with no lines gives an empty list.
    EXPECT_TRUE(script.actionsAt(8).empty());
}

TEST(CScriptedInput, FingerActionsBecomeTouchEventsOfTheScriptedDevice) {
    CScriptedInput script;
    std::string error;
    // Action names ignore case, as TOUCH-UP shows.
    ASSERT_FALSE(script.parse("0 touch-down 2 10 20\n1 touch-move 2 30 40\n2 TOUCH-UP 2\n3 touch-up 4 5 6", error))
        << error;
    const PlatformEvent down = script.actionsAt(0).at(0).event;
    EXPECT_EQ(down.type, PlatformEventType::TouchDown);
    EXPECT_EQ(down.finger, 2);
    // A scripted finger event carries kScriptedTouchDevice as its device.
    EXPECT_EQ(down.touchDevice, kScriptedTouchDevice);
    EXPECT_EQ(down.x, 10);
    EXPECT_TRUE(script.actionsAt(0).at(0).gameCoordinates);
    EXPECT_EQ(script.actionsAt(1).at(0).event.type, PlatformEventType::TouchMove);
    EXPECT_EQ(script.actionsAt(1).at(0).event.y, 40);
    EXPECT_EQ(script.actionsAt(2).at(0).event.type, PlatformEventType::TouchUp);
    EXPECT_FALSE(script.actionsAt(2).at(0).gameCoordinates) << "a lift without a place keeps the finger's";
    // A touch-up that gives X Y is placed in game coordinates.
    EXPECT_TRUE(script.actionsAt(3).at(0).gameCoordinates);
}

TEST(CScriptedInput, KeyNamesCoverTheDocumentedSet) {
    struct Case {
        const char* name;
        int code;
    };
    // Names match regardless of case. A single digit gives its character code, and a number up to
    // 255 is taken as the code itself.
    for (const Case& c : {Case{"RETURN", 13}, Case{"escape", 27}, Case{"SHIFT", 16}, Case{"CONTROL", 17},
                          Case{"MENU", 18}, Case{"UP", 38}, Case{"DOWN", 40}, Case{"LEFT", 37}, Case{"RIGHT", 39},
                          Case{"F1", 112}, Case{"F12", 123}, Case{"A", 65}, Case{"z", 90}, Case{"0", 48},
                          Case{"255", 255}}) {
        CScriptedInput script;
        std::string error;
        ASSERT_FALSE(script.parse(std::string("0 down ") + c.name, error)) << c.name << ": " << error;
        EXPECT_EQ(script.actionsAt(0).at(0).event.code, c.code) << c.name;
    }
}

TEST(CScriptedInput, MalformedLinesAreReportedWithTheirLineNumber) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Each case must fail with exactly this message. Frame numbers must be non-negative and fit,
    // keys above 255 and F13 are unknown, and finger id 1001 and coordinate 2000000 are refused.
    const Case cases[] = {
        {"0 click\nx click", "line 2: bad frame number 'x'"},
        {"-1 click", "line 1: bad frame number '-1'"},
        {"99999999999999999999 click", "line 1: bad frame number '99999999999999999999'"},
        {"1", "line 1: expected FRAME ACTION"},
        {"1 jump", "line 1: unknown action 'jump'"},
        {"1 click 10", "line 1: click takes X Y or nothing"},
        {"1 click 10 y", "line 1: bad coordinates"},
        {"1 move 10", "line 1: move takes X Y"},
        {"1 move 1 2000000", "line 1: bad coordinates"},
        {"\n\n1 press F13", "line 3: unknown key 'F13'"},
        {"1 press 256", "line 1: unknown key '256'"},
        {"1 press", "line 1: expected one KEY"},
        {"1 down A B", "line 1: expected one KEY"},
        {"1 wheel left", "line 1: wheel takes up or down"},
        {"1 close now", "line 1: close takes no arguments"},
        {"1 touch-down 1 5", "line 1: touch-down takes ID X Y"},
        {"1 touch-move 1", "line 1: touch-move takes ID X Y"},
        {"1 touch-up 1001", "line 1: bad finger id '1001'"},
        {"1 touch-down 1 5 z", "line 1: bad coordinates"},
        {"1 text", "line 1: text takes a STRING"},
        {"1 text \"\"", "line 1: text takes a STRING"},
    };
    for (const Case& c : cases) {
        CScriptedInput script;
        std::string error;
        EXPECT_TRUE(script.parse(c.text, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        // A failed parse keeps nothing, not even the valid lines before the bad one.
        EXPECT_TRUE(script.empty());
    }
}

TEST(CScriptedInput, TextAndComposeCarryTheRestOfTheLineAsUtf8) {
    CScriptedInput script;
    std::string error;
    // text and compose take the rest of the line. A trailing comment and trailing spaces are
    // dropped, and quotes keep inner spaces. An empty quoted compose is allowed, while an empty
    // text is refused.
    ASSERT_FALSE(script.parse("2 compose \u3084\u307e\n"
                              "3 text \u5c71\u7530 \u592a\u90ce   # the name\n"
                              "4 text \" a b \"\n"
                              "5 compose \"\"\n",
                              error))
        << error;
    const PlatformEvent compose = script.actionsAt(2).at(0).event;
    EXPECT_EQ(compose.type, PlatformEventType::TextEditing);
    EXPECT_EQ(compose.text, "\u3084\u307e");
    // x is a byte offset: two three-byte characters give 6.
    EXPECT_EQ(compose.x, 6);  // the cursor after the composition
    const PlatformEvent typed = script.actionsAt(3).at(0).event;
    EXPECT_EQ(typed.type, PlatformEventType::TextInput);
    EXPECT_EQ(typed.text, "\u5c71\u7530 \u592a\u90ce");
    EXPECT_EQ(script.actionsAt(4).at(0).event.text, " a b ");
    EXPECT_EQ(script.actionsAt(5).at(0).event.type, PlatformEventType::TextEditing);
    EXPECT_EQ(script.actionsAt(5).at(0).event.text, "");
}

TEST(CScriptedInput, ALineLongerThanTheLimitIsRefused) {
    CScriptedInput script;
    std::string error;
    EXPECT_TRUE(script.parse("0 close\n1 close " + std::string(CScriptedInput::kMaxLineLength, ' '), error));
    EXPECT_EQ(error, "line 2: line too long");
}

}  // namespace
}  // namespace selvane
