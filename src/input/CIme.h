#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "input/CTextEntry.h"

namespace selvane {

// Where the in-game entry draws: the current message layer's text.
class ITextEntryCanvas {
public:
    virtual ~ITextEntryCanvas() = default;
    virtual void clear() = 0;
    // UTF-8 text after what is already there, underlined or not.
    virtual void add(std::string_view utf8, bool underline) = 0;
    // The end of the drawn text (client pixels).
    virtual PlatformRect caretRect() const = 0;
};

// The ime tag's in-game entry: the engine draws the typed text into the
// current message layer, then the input method's composition underlined,
// then "_". Text is only added at the end; Backspace removes the last whole
// character and Enter ends the entry. The desktop's input method shows its
// own candidate window next to the "_" (the window system hands no
// candidate list to a game).
class CIme final : public CTextEntry {
public:
    // A null canvas leaves the entry inert: every event passes through.
    void start(std::shared_ptr<ITextEntryCanvas> canvas, std::string_view textUtf8);
    PlatformRect caretRect() const override { return m_canvas ? m_canvas->caretRect() : PlatformRect{}; }
    bool isActive() const { return m_canvas != nullptr && !isFinished(); }

protected:
    bool handleKey(const PlatformEvent& event, std::uint32_t now, EntryModifiers modifiers) override;
    void redraw() override;

private:
    std::shared_ptr<ITextEntryCanvas> m_canvas;
};

}  // namespace selvane
