#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "input/CLineEditor.h"

namespace selvane {

// The engine's message and input dialog, drawn in the game picture instead of
// a system box (a system box would hold the frame loop, and with it the sound
// and the window, until it closed). This class is its state, its layout and
// its answers to pointer, finger and key input; CDialogPainter draws it.
//
// Layout, in game coordinates: the client area is width × height, with width
// 240 for a text field, else the widest message line (at least 240), and
// height 20 per message line + 60. The text box sits at (10, 10), (width −
// 20) × (height − 60); the 100 × 30 buttons at y = height − 40: OK alone at
// x = (width − 100) / 2, or OK at (width / 2 − 100) / 2 and Cancel at width
// / 2 + (width / 2 − 100) / 2. A title bar sits above the client area; the
// client area is centred over the game picture and, with its title bar, kept
// inside it (a message that does not fit gets scroll bars instead).
class CDialog {
public:
    // Result 1 for OK, 0 for Cancel; the text box's text in UTF-8.
    using Completion = std::function<void(int result, const std::string& text)>;
    // The width in pixels of a UTF-8 line in the dialog's font.
    using Measure = std::function<int(std::string_view line)>;

    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
        bool contains(float px, float py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    };
    enum class Control { None, Edit, Ok, Cancel };

    static constexpr int kTitleHeight = 24;
    static constexpr int kLineHeight = 20;
    static constexpr int kMinimumWidth = 240;
    static constexpr int kButtonWidth = 100;
    static constexpr int kButtonHeight = 30;
    // OK and Cancel are not taken in the first half second, so that a click
    // or key meant for the game just before the dialog appeared does not
    // answer it.
    static constexpr std::uint32_t kIgnoreAnswersFor = 500;

    // Opens the dialog over a game picture of areaWidth × areaHeight at the
    // engine time `now`. True on failure: a dialog is already open, or the
    // picture is empty. The message is the text box's initial text in text
    // field mode; title and message are UTF-8.
    bool show(std::string_view title, std::string_view message, bool withCancel, bool textField, Completion completion,
              std::uint32_t now, int areaWidth, int areaHeight, const Measure& measure);
    bool isOpen() const { return m_open; }
    // Closes at once with result 0 and no text, whatever the time (the
    // game window's buttons took over).
    void cancel();

    // Input in game coordinates. A button answers when the pointer or finger
    // that pressed it is released over it.
    void pointerDown(float x, float y);
    void pointerUp(float x, float y, std::uint32_t now);
    // Windows virtual-key codes: Return answers OK and Escape Cancel (also
    // without a Cancel button), Tab moves the focus, Space presses the
    // focused button; the text field edits with the arrows, Home, End,
    // Backspace and Delete. While the input method composes in the text
    // field every key is its own (Backspace edits the composition, Return
    // commits it), so none reaches the dialog.
    void keyDown(int key, std::uint32_t now);
    // Typed or committed text (UTF-8) goes into the text field at the caret,
    // ending the composition it came from.
    void typeText(std::string_view text);
    // The input method's composition in progress (UTF-8; empty: it ended
    // without committing), shown at the caret until committed.
    void compose(std::string_view text);
    // Ctrl+V: the clipboard's first line goes in at the caret.
    void paste(std::string_view clipboard);

    // --- what the painter draws ---
    const Rect& frame() const { return m_frame; }    // title bar and client area
    const Rect& client() const { return m_client; }  // the client area
    // Controls, relative to the client area.
    const Rect& textBox() const { return m_textBox; }
    const Rect& okButton() const { return m_ok; }
    const Rect& cancelButton() const { return m_cancel; }
    bool hasCancel() const { return m_withCancel; }
    bool isTextField() const { return m_textField; }
    bool scrollsHorizontally() const { return m_scrollX; }
    bool scrollsVertically() const { return m_scrollY; }
    const std::string& title() const { return m_title; }
    // The message lines, or the text field's one line.
    const std::vector<std::string>& lines() const { return m_lines; }
    const std::string& text() const { return m_editor.text(); }
    std::size_t caret() const { return m_editor.caret(); }
    const std::string& composition() const { return m_editor.composition(); }
    Control focus() const { return m_focus; }
    Control pressed() const { return m_pressed; }
    // Changes with everything the painter shows.
    std::uint64_t revision() const { return m_revision; }

private:
    Control controlAt(float x, float y) const;
    void finish(int result, std::uint32_t now);
    void activate(Control control, std::uint32_t now);
    void editKey(int key);
    bool takesText() const { return m_open && m_textField && m_focus == Control::Edit; }

    bool m_open = false;
    bool m_withCancel = false;
    bool m_textField = false;
    bool m_scrollX = false, m_scrollY = false;
    Completion m_completion;
    std::uint32_t m_shownAt = 0;
    std::string m_title;
    std::vector<std::string> m_lines;
    CLineEditor m_editor;
    Rect m_frame, m_client, m_textBox, m_ok, m_cancel;
    Control m_focus = Control::None;
    Control m_pressed = Control::None;
    std::uint64_t m_revision = 0;
};

}  // namespace selvane
