/*
 * Holds the state of a modal message dialog: its layout in game pixels, the focus, the pressed
 * button, a one-line text editor and the completion that receives the answer. show lays the dialog
 * out centred in the game area. Pointer, key and text calls then move the focus or edit the text,
 * and finish or cancel close the dialog and hand the result to the completion. Every visible
 * change increases m_revision so a painter can tell when to redraw.
 */
#include "desktop/CDialog.h"

#include <algorithm>
#include <string>
#include <utility>

namespace selvane {

namespace {

constexpr int kBackspace = 8, kTab = 9, kReturn = 13, kEscape = 27, kSpace = 32;
constexpr int kEnd = 35, kHome = 36, kLeft = 37, kRight = 39, kDelete = 46;

// Splits at each '\n' and keeps empty pieces: "a\n\nb\n" gives "a", "", "b", "", and an empty
// message gives one empty line.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    while (true) {
        const std::size_t end = text.find('\n');
        lines.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) return lines;
        text.remove_prefix(end + 1);
    }
}

}  // namespace

bool CDialog::show(std::string_view title, std::string_view message, bool withCancel, bool textField,
                   Completion completion, std::uint32_t now, int areaWidth, int areaHeight, const Measure& measure) {
    // True means the dialog was not shown: one is already open, or the area is too narrow or no
    // taller than the title bar.
    if (m_open || areaWidth < 1 || areaHeight <= kTitleHeight) return true;
    m_withCancel = withCancel;
    m_textField = textField;
    m_completion = std::move(completion);
    m_shownAt = now;
    m_title = title;
    m_lines = splitLines(message);
    // In a text field the message becomes the editor's initial text; the lines are kept too, but
    // the width is not measured from them.
    m_editor.setText(textField ? message : std::string_view());
    m_pressed = Control::None;

    int width = kMinimumWidth;
    if (!textField)
        for (const std::string& line : m_lines) width = std::max(width, measure ? measure(line) : 0);
    // Each line takes kLineHeight, and 60 more pixels hold the margins and the button row.
    int height = int(m_lines.size()) * kLineHeight + 60;
    // A picture smaller than the dialog keeps the dialog inside it; the
    // message scrolls instead.
    m_scrollX = m_scrollY = false;
    // Scrolling is marked only for a plain message; a text field is simply clipped to the area.
    if (width > areaWidth) width = areaWidth, m_scrollX = !textField;
    if (height > areaHeight - kTitleHeight) height = areaHeight - kTitleHeight, m_scrollY = !textField;

    m_client = {(areaWidth - width) / 2, (areaHeight - height) / 2, width, height};
    // Keeps the title bar inside the area when the centred dialog would leave less room above it
    // than the title needs.
    m_client.y = std::max(m_client.y, kTitleHeight);
    m_frame = {m_client.x, m_client.y - kTitleHeight, width, height + kTitleHeight};
    // These rectangles are relative to the client area: the text box is inset 10 pixels and stops
    // 60 above the bottom, and the buttons sit 40 above the bottom.
    m_textBox = {10, 10, std::max(0, width - 20), std::max(0, height - 60)};
    const int buttonY = height - 40;
    if (withCancel) {
        // Each button is centred in its half of the width: with width 300 and a button width of
        // 80, OK starts at 35 and Cancel at 185.
        m_ok = {(width / 2 - kButtonWidth) / 2, buttonY, kButtonWidth, kButtonHeight};
        m_cancel = {width / 2 + (width / 2 - kButtonWidth) / 2, buttonY, kButtonWidth, kButtonHeight};
    } else {
        m_ok = {(width - kButtonWidth) / 2, buttonY, kButtonWidth, kButtonHeight};
        m_cancel = {};
    }
    // A text field starts with the focus, so typing goes straight into it.
    m_focus = textField ? Control::Edit : Control::Ok;
    m_open = true;
    ++m_revision;
    return false;
}

void CDialog::cancel() {
    if (!m_open) return;
    m_open = false;
    ++m_revision;
    Completion completion = std::move(m_completion);
    m_completion = nullptr;
    // Unlike finish, this closes at once with 0 and no text and ignores the early-answer delay.
    if (completion) completion(0, std::string());
}

void CDialog::finish(int result, std::uint32_t now) {
    // Answers in the first kIgnoreAnswersFor milliseconds are dropped and the dialog stays open;
    // the unsigned subtraction stays correct when the clock wraps.
    if (!m_open || now - m_shownAt < kIgnoreAnswersFor) return;
    m_open = false;
    ++m_revision;
    // The completion may open the next dialog at once: it gets a closed one.
    Completion completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion) completion(result, m_textField ? m_editor.text() : std::string());
}

CDialog::Control CDialog::controlAt(float x, float y) const {
    // Converts game coordinates to client-local ones; OK is tested before Cancel, and both before
    // the text box.
    const float localX = x - float(m_client.x), localY = y - float(m_client.y);
    if (m_ok.contains(localX, localY)) return Control::Ok;
    if (m_withCancel && m_cancel.contains(localX, localY)) return Control::Cancel;
    if (m_textBox.contains(localX, localY)) return Control::Edit;
    return Control::None;
}

void CDialog::activate(Control control, std::uint32_t now) {
    if (control == Control::Ok) finish(1, now);
    else if (control == Control::Cancel) finish(0, now);
}

void CDialog::pointerDown(float x, float y) {
    if (!m_open) return;
    const Control control = controlAt(x, y);
    if (control == Control::None) return;
    // A pressed control takes the focus, as a click on a Windows control does.
    if (control != Control::Edit || m_textField) m_focus = control;
    m_pressed = control == Control::Edit ? Control::None : control;
    ++m_revision;
}

void CDialog::pointerUp(float x, float y, std::uint32_t now) {
    if (!m_open) return;
    const Control pressed = std::exchange(m_pressed, Control::None);
    if (pressed == Control::None) return;
    ++m_revision;
    // A button acts only when the release lands on the same button it was pressed on; a release
    // elsewhere just clears the press.
    if (controlAt(x, y) == pressed) activate(pressed, now);
}

void CDialog::keyDown(int key, std::uint32_t now) {
    // Keys are ignored while the input method is composing, so its Return or Escape does not
    // answer the dialog.
    if (!m_open || m_editor.isComposing()) return;
    switch (key) {
    case kReturn: finish(1, now); return;
    // Escape answers 0 even when there is no Cancel button.
    case kEscape: finish(0, now); return;
    case kTab: {
        // Tab cycles Edit, OK, Cancel in that order and skips any control the dialog lacks.
        const Control afterOk = m_withCancel ? Control::Cancel : (m_textField ? Control::Edit : Control::Ok);
        if (m_focus == Control::Edit) m_focus = Control::Ok;
        else if (m_focus == Control::Ok) m_focus = afterOk;
        else m_focus = m_textField ? Control::Edit : Control::Ok;
        ++m_revision;
        return;
    }
    case kSpace:
        // Space activates the focused button; with the text box focused it does nothing here.
        if (m_focus != Control::Edit) activate(m_focus, now);
        return;
    default:
        if (m_focus == Control::Edit && m_textField) editKey(key);
        return;
    }
}

void CDialog::editKey(int key) {
    const std::size_t before = m_editor.caret();
    bool changed = false;
    switch (key) {
    case kLeft: m_editor.moveLeft(); break;
    case kRight: m_editor.moveRight(); break;
    case kHome: m_editor.moveHome(); break;
    case kEnd: m_editor.moveEnd(); break;
    case kBackspace: changed = m_editor.backspace(); break;
    case kDelete: changed = m_editor.remove(); break;
    default: return;
    }
    // The revision rises only when the text or the caret actually changed, so Left at the start
    // repaints nothing.
    if (changed || m_editor.caret() != before) ++m_revision;
}

void CDialog::typeText(std::string_view text) {
    if (!takesText()) return;
    // A commit ends the composition it came from.
    const bool composed = m_editor.isComposing();
    m_editor.setComposition({});
    // A line break in typed text does not fit one line and is dropped; the
    // rest is kept (a paste, in contrast, takes the first line only).
    std::string typed(text);
    std::erase_if(typed, [](char c) { return c == '\r' || c == '\n'; });
    // A commit that inserts nothing still repaints when it ended a composition.
    if (m_editor.insert(typed) || composed) ++m_revision;
}

void CDialog::compose(std::string_view text) {
    if (!takesText()) return;
    m_editor.setComposition(text);
    ++m_revision;
}

void CDialog::paste(std::string_view clipboard) {
    // A paste during a composition is ignored.
    if (takesText() && !m_editor.isComposing() && m_editor.insert(clipboard)) ++m_revision;
}

}  // namespace selvane
