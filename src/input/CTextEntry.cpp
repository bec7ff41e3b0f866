#include "input/CTextEntry.h"

namespace selvane {

bool CTextEntry::handleEvent(const PlatformEvent& event, std::uint32_t now, EntryModifiers modifiers) {
    if (m_finished) return true;
    switch (event.type) {
    case PlatformEventType::TextInput:
        // A commit ends the composition it came from.
        m_editor.setComposition({});
        if (!m_editor.insert(event.text)) redraw();
        else changed();
        return false;
    case PlatformEventType::TextEditing:
        m_editor.setComposition(event.text);
        redraw();
        return false;
    case PlatformEventType::KeyDown:
        // While the input method composes, the keys are its own.
        if (m_editor.isComposing()) return false;
        return handleKey(event, now, modifiers);
    default:
        return true;
    }
}

void CTextEntry::changed() {
    if (m_onChange) m_onChange(m_editor.text());
    redraw();
}

void CTextEntry::finish() {
    if (m_onChange) m_onChange(m_editor.text());
    m_finished = true;
    // Last: the callback may drop this entry's owner's reference.
    if (m_onEnter) m_onEnter();
}

}  // namespace selvane
