/*
 * Covers three text-entry pieces. CLineEditor holds one line of UTF-8 text with a byte caret and a
 * composition. CTextField drives such a line through an ITextFieldView, with its own placement and
 * timing rules. CIme draws committed text, the composition and a mark onto an ITextEntryCanvas.
 * Both entries take PlatformEvents through handleEvent, which returns false when the entry used
 * the event and true when it goes on to the window, and they report edits through onChange and
 * onEnter callbacks.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "input/CIme.h"
#include "input/CLineEditor.h"
#include "input/CTextField.h"

namespace selvane {
namespace {

constexpr int kBackspace = 8, kReturn = 13, kEnd = 35, kHome = 36, kLeft = 37, kRight = 39, kDelete = 46;

PlatformEvent key(int code, bool repeat = false) {
    return PlatformEvent{.type = PlatformEventType::KeyDown, .code = code, .repeat = repeat};
}

PlatformEvent typed(std::string text) {
    PlatformEvent event{.type = PlatformEventType::TextInput};
    event.text = std::move(text);
    return event;
}

PlatformEvent composing(std::string text) {
    PlatformEvent event{.type = PlatformEventType::TextEditing};
    event.text = std::move(text);
    return event;
}

// ------------------------------------------------------------ the line

TEST(CLineEditor, EditsWholeUtf8CharactersAroundTheCaret) {
    // Each step on "aあ𝄞b" (1, 3, 4 and 1 bytes).
    CLineEditor line;
    line.setText("a\u3042\U0001D11Eb");
    // The caret starts at the end: 1 + 3 + 4 + 1 = 9 bytes.
    EXPECT_EQ(line.caret(), 9u);
    line.moveLeft();
    line.moveLeft();
    EXPECT_EQ(line.caret(), 4u);  // before the four-byte character
    // Backspace takes the whole three-byte character before the caret, leaving the caret at 1.
    EXPECT_TRUE(line.backspace());
    EXPECT_EQ(line.text(), "a\U0001D11Eb");
    // remove deletes the whole four-byte character after the caret.
    EXPECT_TRUE(line.remove());
    EXPECT_EQ(line.text(), "ab");
    EXPECT_TRUE(line.insert("\u3044\u3046"));
    EXPECT_EQ(line.text(), "a\u3044\u3046b");
    // Inserting two three-byte characters moves the caret from 1 to 7.
    EXPECT_EQ(line.caret(), 7u);
    line.moveHome();
    // At either end of the line the delete returns false and changes nothing. Moving right at the
    // end stays put.
    EXPECT_FALSE(line.backspace());
    line.moveRight();
    EXPECT_EQ(line.caret(), 1u);
    line.moveEnd();
    EXPECT_FALSE(line.remove());
    line.moveRight();
    EXPECT_EQ(line.caret(), line.text().size());
}

TEST(CLineEditor, KeepsOnlyWhatCanBeTypedIntoOneLine) {
    struct Case {
        std::string given;
        std::string kept;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"first\nsecond", "first"},
        {"tab\there", "tabhere"},
        {"\x7f\xc2\x85x", "x"},                       // DEL and the C1 control NEL
        {"\x82\xa0sjis", "sjis"},                      // Shift_JIS bytes are no UTF-8
        {"\xe3\x81", ""},                              // a cut sequence
        {"\xc0\xaf\xed\xa0\x80ok", "ok"},              // overlong form, surrogate
        {"\u540d\u524d", "\u540d\u524d"},
    };
    // clean keeps the text up to the first line break and drops control characters and any bytes
    // that do not form valid UTF-8.
    for (const Case& c : cases) EXPECT_EQ(CLineEditor::clean(c.given), c.kept) << c.given;
}

// ------------------------------------------------------------ the field

class RecordingFieldView final : public ITextFieldView {
public:
    // Returns refuse, so setting it makes place report a failure.
    bool place(int x, int y, int width, int height) override {
        placed.push_back({x, y, width, height});
        return refuse;
    }
    void show(const CLineEditor& line) override {
        // Renders the composition in brackets at the caret, so an empty composition shows as [].
        shown = line.text().substr(0, line.caret()) + "[" + line.composition() + "]" + line.text().substr(line.caret());
    }
    PlatformRect caretRect() const override { return {}; }

    bool refuse = false;
    std::vector<PlatformRect> placed;
    std::string shown;
};

struct FieldFixture {
    std::shared_ptr<RecordingFieldView> view = std::make_shared<RecordingFieldView>();
    CTextField field{view};
    std::vector<std::string> changes;
    int enters = 0;

    FieldFixture() {
        field.setOnChange([this](const std::string& text) { changes.push_back(text); });
        field.setOnEnter([this] { ++enters; });
    }
    bool send(const PlatformEvent& event, std::uint32_t now, EntryModifiers modifiers = {}) {
        return field.handleEvent(event, now, modifiers);
    }
};

// Enter counts only when it is not a repeat and more than 1000 ms have passed since the place at
// 5000. 6000 is exactly 1000 ms after, and 6501 is 1501 ms after.
TEST(CTextField, EnterEndsTheFieldOnlyAfterItsFirstSecond) {
    FieldFixture f;
    ASSERT_FALSE(f.field.place(10, 20, 200, 24, "", 5000));
    EXPECT_FALSE(f.send(key(kReturn), 5100));
    EXPECT_FALSE(f.send(key(kReturn), 6000));  // exactly one second: still too early
    EXPECT_EQ(f.enters, 0);
    EXPECT_FALSE(f.field.isFinished());
    EXPECT_FALSE(f.send(key(kReturn, true), 6500));  // a held Enter's repeat
    EXPECT_EQ(f.enters, 0);
    EXPECT_FALSE(f.send(key(kReturn), 6001 + 500));
    EXPECT_EQ(f.enters, 1);
    EXPECT_TRUE(f.field.isFinished());
    // After Enter the field lets everything through.
    EXPECT_TRUE(f.send(typed("x"), 7000));
    // Events passed through after Enter leave the text untouched.
    EXPECT_EQ(f.field.getText(), "");
}

TEST(CTextField, TypingReportsEachChangeAndEnterReportsTheWholeText) {
    FieldFixture f;
    ASSERT_FALSE(f.field.place(0, 0, 100, 20, "", 0));
    f.send(typed("a"), 10);
    f.send(typed("b"), 20);
    f.send(key(kReturn), 2000);
    // Each typed character reports the text. Enter reports the whole text once more before
    // onEnter.
    EXPECT_EQ(f.changes, (std::vector<std::string>{"a", "ab", "ab"}));
    EXPECT_EQ(f.enters, 1);
}

TEST(CTextField, CaretKeysDeleteAndPasteEditInPlace) {
    FieldFixture f;
    f.field.setClipboard([] { return std::string("\u592a\u90ce\r\nsecond line"); });
    ASSERT_FALSE(f.field.place(0, 0, 100, 20, "\u5c71\u7530", 0));
    EXPECT_EQ(f.view->shown, "\u5c71\u7530[]");
    f.send(key(kHome), 1);
    f.send(key(kDelete), 2);
    EXPECT_EQ(f.view->shown, "[]\u7530");
    f.send(key(kRight), 3);
    // Ctrl+V inserts only the first line of the clipboard text, at the caret.
    f.send(key('V'), 4, {.control = true});
    EXPECT_EQ(f.view->shown, "\u7530\u592a\u90ce[]");
    f.send(key(kLeft), 5);
    f.send(key(kBackspace), 6);
    EXPECT_EQ(f.view->shown, "\u7530[]\u90ce");
    f.send(key('V'), 7);  // V without Ctrl types nothing: text arrives as TextInput
    f.send(key(kEnd), 8);
    EXPECT_EQ(f.field.getText(), "\u7530\u90ce");
    EXPECT_EQ(f.changes.back(), "\u7530\u90ce");
}

TEST(CTextField, CompositionStandsAtTheCaretAndOwnsTheKeysUntilCommitted) {
    FieldFixture f;
    ASSERT_FALSE(f.field.place(0, 0, 100, 20, "ab", 0));
    f.send(key(kLeft), 1);
    f.send(composing("\u3084\u307e"), 2);
    EXPECT_EQ(f.view->shown, "a[\u3084\u307e]b");
    EXPECT_TRUE(f.changes.empty());  // a composition is not the text yet
    // The input method edits its own composition: these keys are not the field's.
    f.send(key(kBackspace), 3);
    // Return at 3000 is past the first second, yet it does not end the field while a composition
    // is open.
    f.send(key(kReturn), 3000);
    EXPECT_EQ(f.enters, 0);
    f.send(typed("\u5c71"), 4);
    // Committing with TextInput replaces the composition at the caret and reports the new text
    // once.
    EXPECT_EQ(f.view->shown, "a\u5c71[]b");
    EXPECT_EQ(f.changes, (std::vector<std::string>{"a\u5c71b"}));
}

TEST(CTextField, AltCombinationsAreSwallowedButAltF4ReachesTheWindow) {
    FieldFixture f;
    ASSERT_FALSE(f.field.place(0, 0, 100, 20, "", 0));
    EXPECT_FALSE(f.send(key(kReturn), 5000, {.alt = true}));  // Alt+Enter does nothing
    EXPECT_EQ(f.enters, 0);
    // Alt+F4 (115) is returned so the window can handle it.
    EXPECT_TRUE(f.send(key(115), 5000, {.alt = true}));
}

TEST(CTextField, PlacingAgainMovesTheFieldAndKeepsItsTextAndFirstSecond) {
    FieldFixture f;
    ASSERT_FALSE(f.field.place(0, 0, 100, 20, "x", 1000));
    f.send(typed("y"), 1100);
    // Placing again with an empty text keeps "xy". Only the geometry changes.
    ASSERT_FALSE(f.field.place(5, 6, 200, 40, "", 1900));
    EXPECT_EQ(f.field.getText(), "xy");
    EXPECT_EQ(f.field.getLeft(), 5);
    EXPECT_EQ(f.field.getHeight(), 40);
    f.send(key(kReturn), 2001);  // one second after the first place, not the second
    EXPECT_EQ(f.enters, 1);
}

TEST(CTextField, AFieldThatCannotBeShownReportsTheFailure) {
    FieldFixture f;
    f.view->refuse = true;
    // place returns true when the view refuses, and the field is left uncreated.
    EXPECT_TRUE(f.field.place(0, 0, 100, 20, "x", 0));
    EXPECT_FALSE(f.field.isCreated());
}

// ------------------------------------------------------------ the in-game entry

class RecordingCanvas final : public ITextEntryCanvas {
public:
    void clear() override { drawn.clear(); }
    void add(std::string_view utf8, bool underline) override {
        // Empty pieces are skipped, so an empty composition draws no <u></u>.
        if (utf8.empty()) return;
        drawn += underline ? "<u>" + std::string(utf8) + "</u>" : std::string(utf8);
    }
    PlatformRect caretRect() const override { return {}; }
    std::string drawn;
};

struct ImeFixture {
    std::shared_ptr<RecordingCanvas> canvas = std::make_shared<RecordingCanvas>();
    CIme ime;
    std::vector<std::string> changes;
    int enters = 0;

    // The callbacks are set after start, so nothing start does is recorded.
    explicit ImeFixture(std::string initial = "") {
        ime.start(canvas, initial);
        ime.setOnChange([this](const std::string& text) { changes.push_back(text); });
        ime.setOnEnter([this] { ++enters; });
    }
    // The time is 0 on every send. CIme still accepts Enter, so it has no one-second wait like the
    // field's.
    bool send(const PlatformEvent& event, EntryModifiers modifiers = {}) { return ime.handleEvent(event, 0, modifiers); }
};

TEST(CIme, DrawsCommittedTextThenTheCompositionUnderlinedThenTheMark) {
    ImeFixture f("\u592a");
    // The mark _ follows everything drawn.
    EXPECT_EQ(f.canvas->drawn, "\u592a_");
    f.send(composing("\u308d\u3046"));
    EXPECT_EQ(f.canvas->drawn, "\u592a<u>\u308d\u3046</u>_");
    f.send(typed("\u90ce"));
    EXPECT_EQ(f.canvas->drawn, "\u592a\u90ce_");
    // An empty composition clears the underlined part. Only the commit reported a change.
    f.send(composing(""));
    EXPECT_EQ(f.canvas->drawn, "\u592a\u90ce_");
    EXPECT_EQ(f.changes, (std::vector<std::string>{"\u592a\u90ce"}));
}

TEST(CIme, BackspaceRemovesAWholeCharacterAndStopsAtTheStart) {
    ImeFixture f;
    f.send(typed("\u3042\u3044"));
    // The entry uses Backspace, returning false, and it removes one whole three-byte character.
    EXPECT_FALSE(f.send(key(kBackspace)));
    EXPECT_EQ(f.ime.getText(), "\u3042");
    f.send(key(kBackspace));
    // Backspace at the start changes nothing and leaves only the mark.
    f.send(key(kBackspace));
    EXPECT_EQ(f.ime.getText(), "");
    EXPECT_EQ(f.canvas->drawn, "_");
}

TEST(CIme, EnterReportsTheTextEndsTheEntryAndLeavesTheDrawingInPlace) {
    ImeFixture f("ab");
    EXPECT_FALSE(f.send(key(kReturn, true)));  // a repeat from the key held before
    EXPECT_EQ(f.enters, 0);
    // A fresh Enter reports the text, then calls onEnter, and finishes the entry.
    f.send(key(kReturn));
    EXPECT_EQ(f.enters, 1);
    EXPECT_EQ(f.changes, (std::vector<std::string>{"ab"}));
    EXPECT_TRUE(f.ime.isFinished());
    // Once the entry is finished, events pass on and the drawing stays as it was.
    EXPECT_TRUE(f.send(typed("c")));
    EXPECT_EQ(f.canvas->drawn, "ab_");
}

TEST(CIme, OtherKeysAndAltCombinationsGoOnToTheWindow) {
    ImeFixture f;
    EXPECT_TRUE(f.send(key(kLeft)));
    EXPECT_TRUE(f.send(key(kReturn), {.alt = true}));  // Alt+Enter toggles full screen
    EXPECT_EQ(f.enters, 0);
}

TEST(CIme, WithoutACanvasTheEntryIsInert) {
    CIme ime;
    // Given a null canvas, start leaves the entry inactive.
    ime.start(nullptr, "x");
    EXPECT_FALSE(ime.isActive());
}

}  // namespace
}  // namespace selvane
