#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "input/CLineEditor.h"
#include "platform/IPlatformWindow.h"
#include "platform/PlatformEvent.h"

namespace selvane {

// The modifier keys held while an entry event arrives.
struct EntryModifiers {
    bool control = false;
    bool alt = false;
};

// What both entries of the ime tag share: the line being typed (UTF-8), the
// input method's text events, the on-change and on-enter callbacks and the
// finished state after Enter. The keys are each entry's own.
class CTextEntry {
public:
    using OnChange = std::function<void(const std::string& utf8)>;
    using OnEnter = std::function<void()>;

    virtual ~CTextEntry() = default;

    // The committed text (UTF-8).
    const std::string& getText() const { return m_editor.text(); }
    const CLineEditor& editor() const { return m_editor; }
    void setOnChange(OnChange callback) { m_onChange = std::move(callback); }
    void setOnEnter(OnEnter callback) { m_onEnter = std::move(callback); }
    bool isFinished() const { return m_finished; }

    // One window event; false when the entry consumed it (the window then
    // ignores it). A finished entry lets everything through.
    bool handleEvent(const PlatformEvent& event, std::uint32_t now, EntryModifiers modifiers);
    // Where the input method's candidate window belongs (client pixels).
    virtual PlatformRect caretRect() const = 0;

protected:
    // A key press while no composition is in progress.
    virtual bool handleKey(const PlatformEvent& event, std::uint32_t now, EntryModifiers modifiers) = 0;
    // Shows the current state; also called after every change.
    virtual void redraw() = 0;
    // The text changed: the on-change callback gets it, then redraw.
    void changed();
    // Enter ends the entry: the on-change callback gets the final text,
    // then the on-enter callback runs.
    void finish();

    CLineEditor m_editor;

private:
    OnChange m_onChange;
    OnEnter m_onEnter;
    bool m_finished = false;
};

}  // namespace selvane
