// The dialog's layout and its answers to pointer, finger and key input.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "desktop/CDialog.h"

namespace selvane {
namespace {

constexpr int kReturn = 13, kEscape = 27, kTab = 9, kSpace = 32, kBackspace = 8, kLeft = 37, kDelete = 46;

// Every character 10 pixels wide.
int tenPerByte(std::string_view line) { return int(line.size()) * 10; }

struct Answer {
    int result;
    std::string text;
};

class DialogTest : public ::testing::Test {
public:
    bool open(std::string_view message, bool withCancel, bool textField, int width = 800, int height = 600) {
        return dialog.show("Title", message, withCancel, textField,
                           [this](int result, const std::string& text) { answer = Answer{result, text}; }, kShownAt,
                           width, height, tenPerByte);
    }
    // A press and release at a point inside a control, in game coordinates.
    void clickAt(const CDialog::Rect& control, std::uint32_t now) {
        const float x = float(dialog.client().x + control.x + 5), y = float(dialog.client().y + control.y + 5);
        dialog.pointerDown(x, y);
        dialog.pointerUp(x, y, now);
    }

    static constexpr std::uint32_t kShownAt = 10000;
    static constexpr std::uint32_t kLater = kShownAt + CDialog::kIgnoreAnswersFor;
    CDialog dialog;
    std::optional<Answer> answer;
};

TEST_F(DialogTest, ThreeLinesMakeAClientAreaOf120PixelsCentredOverThePicture) {
    ASSERT_FALSE(open("one\ntwo\nthree", true, false));
    EXPECT_EQ(dialog.client().height, 120);
    EXPECT_EQ(dialog.client().width, 240);  // short lines: the least width
    EXPECT_EQ(dialog.client().x, (800 - 240) / 2);
    EXPECT_EQ(dialog.client().y, (600 - 120) / 2);
    EXPECT_EQ(dialog.frame().y, dialog.client().y - CDialog::kTitleHeight);
    // Text box and buttons as the layout rule places them.
    EXPECT_EQ(dialog.textBox().width, 220);
    EXPECT_EQ(dialog.textBox().height, 60);
    EXPECT_EQ(dialog.okButton().x, 10);
    EXPECT_EQ(dialog.cancelButton().x, 130);
    EXPECT_EQ(dialog.okButton().y, 80);
    EXPECT_FALSE(dialog.scrollsHorizontally() || dialog.scrollsVertically());
}

TEST_F(DialogTest, AWideLineWidensTheDialogAndALoneOkIsCentred) {
    ASSERT_FALSE(open(std::string(50, 'x'), false, false));
    EXPECT_EQ(dialog.client().width, 500);
    EXPECT_EQ(dialog.okButton().x, 200);
}

TEST_F(DialogTest, ASmallPictureKeepsTheDialogInsideAndScrollsTheMessage) {
    ASSERT_FALSE(open(std::string(50, 'x') + "\n2\n3\n4\n5\n6\n7\n8\n9", true, false, 320, 200));
    EXPECT_TRUE(dialog.scrollsHorizontally());
    EXPECT_TRUE(dialog.scrollsVertically());
    EXPECT_EQ(dialog.frame().x, 0);
    EXPECT_EQ(dialog.frame().y, 0);
    EXPECT_EQ(dialog.frame().width, 320);
    EXPECT_EQ(dialog.frame().height, 200);
}

TEST_F(DialogTest, ASecondDialogOrAnEmptyPictureFails) {
    EXPECT_TRUE(open("x", false, false, 0, 0));
    EXPECT_FALSE(dialog.isOpen());
    ASSERT_FALSE(open("x", false, false));
    EXPECT_TRUE(open("y", false, false));
}

TEST_F(DialogTest, AnswersInTheFirstHalfSecondAreIgnored) {
    ASSERT_FALSE(open("sure?", true, false));
    dialog.keyDown(kReturn, kLater - 1);
    clickAt(dialog.okButton(), kLater - 1);
    EXPECT_FALSE(answer);
    EXPECT_TRUE(dialog.isOpen());
    dialog.keyDown(kReturn, kLater);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->result, 1);
    EXPECT_FALSE(dialog.isOpen());
}

TEST_F(DialogTest, KeysClicksAndTapsAnswer) {
    const struct {
        const char* name;
        bool withCancel;
        std::function<void(DialogTest&)> act;
        int result;
    } cases[] = {
        {"Return", true, [](DialogTest& t) { t.dialog.keyDown(kReturn, kLater); }, 1},
        {"Escape", true, [](DialogTest& t) { t.dialog.keyDown(kEscape, kLater); }, 0},
        {"Escape without Cancel", false, [](DialogTest& t) { t.dialog.keyDown(kEscape, kLater); }, 0},
        {"OK clicked", true, [](DialogTest& t) { t.clickAt(t.dialog.okButton(), kLater); }, 1},
        {"Cancel clicked", true, [](DialogTest& t) { t.clickAt(t.dialog.cancelButton(), kLater); }, 0},
        {"Tab to Cancel, Space", true,
         [](DialogTest& t) {
             t.dialog.keyDown(kTab, kLater);
             t.dialog.keyDown(kSpace, kLater);
         },
         0},
    };
    for (const auto& c : cases) {
        answer.reset();
        ASSERT_FALSE(open("sure?", c.withCancel, false)) << c.name;
        c.act(*this);
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(answer->result, c.result) << c.name;
        EXPECT_FALSE(dialog.isOpen()) << c.name;
    }
}

TEST_F(DialogTest, APressCountsOnlyWhenReleasedOverTheSameButton) {
    ASSERT_FALSE(open("sure?", true, false));
    const CDialog::Rect& ok = dialog.okButton();
    const float x = float(dialog.client().x + ok.x + 5), y = float(dialog.client().y + ok.y + 5);
    dialog.pointerDown(x, y);
    EXPECT_EQ(dialog.pressed(), CDialog::Control::Ok);
    dialog.pointerUp(x + 200, y, kLater);  // slid off onto Cancel
    EXPECT_FALSE(answer);
    dialog.pointerUp(x, y, kLater);  // a release without a press
    EXPECT_FALSE(answer);
    dialog.pointerDown(1, 1);  // outside the dialog
    dialog.pointerUp(1, 1, kLater);
    EXPECT_FALSE(answer);
}

TEST_F(DialogTest, TheTextFieldEditsWholeCharacters) {
    ASSERT_FALSE(open("名前", true, true));
    EXPECT_EQ(dialog.focus(), CDialog::Control::Edit);
    dialog.typeText("太郎");
    dialog.keyDown(kBackspace, kLater);  // the whole 郎, three bytes
    EXPECT_EQ(dialog.text(), "名前太");
    dialog.keyDown(kLeft, kLater);
    dialog.keyDown(kLeft, kLater);
    dialog.keyDown(kDelete, kLater);
    EXPECT_EQ(dialog.text(), "名太");
    dialog.typeText("x\ny");  // a line break does not fit one line
    EXPECT_EQ(dialog.text(), "名xy太");
    dialog.keyDown(kReturn, kLater);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->text, "名xy太");
}

TEST_F(DialogTest, TheInputMethodComposesAtTheCaretAndOwnsItsKeysUntilItCommits) {
    ASSERT_FALSE(open("ab", true, true));
    dialog.keyDown(kLeft, kLater);
    dialog.compose("たろ");
    EXPECT_EQ(dialog.composition(), "たろ");
    EXPECT_EQ(dialog.text(), "ab");  // not yet part of the text
    // Backspace edits the composition and Return commits it: neither edits
    // the field nor answers the dialog.
    for (const int key : {kBackspace, kDelete, kLeft, kReturn, kEscape, kTab}) dialog.keyDown(key, kLater);
    EXPECT_TRUE(dialog.isOpen());
    EXPECT_EQ(dialog.focus(), CDialog::Control::Edit);
    EXPECT_EQ(dialog.text(), "ab");
    dialog.typeText("太郎");
    EXPECT_EQ(dialog.composition(), "");
    EXPECT_EQ(dialog.text(), "a太郎b");
    // A composition ended without a commit leaves the text as it was, and
    // the keys are the field's again.
    dialog.compose("x");
    dialog.compose("");
    dialog.keyDown(kBackspace, kLater);
    EXPECT_EQ(dialog.text(), "a太b");
    dialog.keyDown(kReturn, kLater);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->text, "a太b");
}

TEST_F(DialogTest, PasteTakesTheClipboardsFirstLineAtTheCaretOnlyWhereTextIsTaken) {
    const struct {
        bool textField;
        bool composing;
        bool focusOnOk;
        const char* expected;
    } cases[] = {
        {true, false, false, "a花子b"},
        {true, true, false, "ab"},   // the input method owns the keys
        {true, false, true, "ab"},   // the field has no focus
        {false, false, false, ""},  // a message has no field
    };
    for (const auto& c : cases) {
        dialog.cancel();
        ASSERT_FALSE(open("ab", true, c.textField));
        dialog.keyDown(kLeft, kLater);
        if (c.composing) dialog.compose("か");
        if (c.focusOnOk) dialog.keyDown(kTab, kLater);
        dialog.paste("花\x01子\r\nsecond line");
        EXPECT_EQ(dialog.text(), c.expected) << c.textField << c.composing << c.focusOnOk;
    }
}

TEST_F(DialogTest, CancelAnswersZeroAndNoTextAtOnce) {
    ASSERT_FALSE(open("name", true, true));
    dialog.cancel();  // within the first half second: the window took over
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->result, 0);
    EXPECT_EQ(answer->text, "");
    EXPECT_FALSE(dialog.isOpen());
}

}  // namespace
}  // namespace selvane
