#include "input/CIme.h"

namespace selvane {

namespace {
constexpr int kKeyBackspace = 8;
constexpr int kKeyReturn = 13;
}  // namespace

void CIme::start(std::shared_ptr<ITextEntryCanvas> canvas, std::string_view textUtf8) {
    m_canvas = std::move(canvas);
    m_editor.setText(textUtf8);
    if (m_canvas) changed();
}

bool CIme::handleKey(const PlatformEvent& event, std::uint32_t, EntryModifiers modifiers) {
    // Alt combinations stay the window's (Alt+Enter toggles full screen).
    if (modifiers.alt) return true;
    if (event.code == kKeyBackspace) {
        m_editor.moveEnd();
        if (m_editor.backspace()) changed();
        return false;
    }
    if (event.code == kKeyReturn) {
        // A held Enter repeating from the message before must not end it.
        if (!event.repeat) finish();
        return false;
    }
    return true;
}

void CIme::redraw() {
    if (!m_canvas || isFinished()) return;
    m_canvas->clear();
    m_canvas->add(m_editor.text(), false);
    m_canvas->add(m_editor.composition(), true);
    m_canvas->add("_", false);
}

}  // namespace selvane
