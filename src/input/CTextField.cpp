/*
 * Gives the field its geometry and keys: place positions the view and starts the Enter delay on
 * the first successful call, and handleKey edits the shared line editor, calling changed only when
 * an edit reports a change.
 */
#include "input/CTextField.h"

namespace selvane {

namespace {
constexpr int kKeyBackspace = 8;
constexpr int kKeyReturn = 13;
constexpr int kKeyEnd = 35;
constexpr int kKeyHome = 36;
constexpr int kKeyLeft = 37;
constexpr int kKeyRight = 39;
constexpr int kKeyDelete = 46;
constexpr int kKeyV = 'V';
constexpr int kKeyF4 = 115;
}  // namespace

bool CTextField::place(int x, int y, int width, int height, std::string_view textUtf8, std::uint32_t now) {
    m_left = x;
    m_top = y;
    m_width = width;
    m_height = height;
    // The geometry is stored even when the view refuses it, but the field counts as created only
    // after a successful place.
    if (m_view->place(x, y, width, height)) return true;
    if (!m_created) {
        m_created = true;
        m_createdAt = now;
    }
    if (!textUtf8.empty()) m_editor.setText(textUtf8);
    redraw();
    return false;
}

bool CTextField::handleKey(const PlatformEvent& event, std::uint32_t now, EntryModifiers modifiers) {
    // Alt+F4 still closes the game; every other Alt combination (Alt+Enter
    // among them) does nothing while the field has the keyboard.
    if (modifiers.alt) return event.code == kKeyF4;
    switch (event.code) {
    case kKeyBackspace:
        if (m_editor.backspace()) changed();
        break;
    case kKeyDelete:
        if (m_editor.remove()) changed();
        break;
    case kKeyLeft: m_editor.moveLeft(); redraw(); break;
    case kKeyRight: m_editor.moveRight(); redraw(); break;
    case kKeyHome: m_editor.moveHome(); redraw(); break;
    case kKeyEnd: m_editor.moveEnd(); redraw(); break;
    case kKeyV:
        if (modifiers.control && m_clipboard && m_editor.insert(m_clipboard())) changed();
        break;
    case kKeyReturn:
        // Unsigned difference: created at 5000, an Enter at 5800 gives 800 and is ignored, one at
        // 6001 gives 1001 and finishes; auto-repeated Enters never finish.
        if (!event.repeat && now - m_createdAt > kEnterDelayMilliseconds) finish();
        break;
    default: break;
    }
    // Every key pressed without Alt is consumed, handled or not.
    return false;
}

}  // namespace selvane
