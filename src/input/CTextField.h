#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "input/CTextEntry.h"

namespace selvane {

// Where a text field is drawn: a box over the game picture that shows the
// line, the composition at the caret and the caret.
class ITextFieldView {
public:
    virtual ~ITextFieldView() = default;
    // Creates the box at x, y, width, height (client pixels) or moves it
    // there. True when it cannot be shown.
    virtual bool place(int x, int y, int width, int height) = 0;
    virtual void show(const CLineEditor& line) = 0;
    // The caret of the last shown line (client pixels).
    virtual PlatformRect caretRect() const = 0;
};

// The ime tag's text field: a single-line editor over the game picture with
// a caret (Left, Right, Home, End), Backspace and Delete, Ctrl+V to paste the
// clipboard's first line, and the input method's composition shown at the
// caret. Enter ends it, but not within its first second, so the Enter that
// closed the previous message cannot close the field as well.
class CTextField final : public CTextEntry {
public:
    static constexpr std::uint32_t kEnterDelayMilliseconds = 1000;

    explicit CTextField(std::shared_ptr<ITextFieldView> view) : m_view(std::move(view)) {}

    // Places the field (client pixels); the first call creates it and
    // starts its first second at `now`. A non-empty text replaces the
    // content. True when the field cannot be shown.
    bool place(int x, int y, int width, int height, std::string_view textUtf8, std::uint32_t now);
    int getLeft() const { return m_left; }
    int getTop() const { return m_top; }
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    bool isCreated() const { return m_created; }

    // Where paste reads from (UTF-8).
    void setClipboard(std::function<std::string()> clipboard) { m_clipboard = std::move(clipboard); }
    PlatformRect caretRect() const override { return m_view->caretRect(); }

protected:
    bool handleKey(const PlatformEvent& event, std::uint32_t now, EntryModifiers modifiers) override;
    void redraw() override { m_view->show(m_editor); }

private:
    std::shared_ptr<ITextFieldView> m_view;
    std::function<std::string()> m_clipboard;
    int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    std::uint32_t m_createdAt = 0;
    bool m_created = false;
};

}  // namespace selvane
