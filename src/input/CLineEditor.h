#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace selvane {

// One line of text being typed, in UTF-8 whatever the game's encoding: the
// committed text, the caret (a byte offset that always lies on a character
// boundary) and the input method's composition, which stands at the caret
// until the input method commits or drops it. Both entries of the ime tag
// edit through it, so a character is always inserted and removed as its
// whole UTF-8 sequence.
class CLineEditor {
public:
    const std::string& text() const { return m_text; }
    std::size_t caret() const { return m_caret; }
    const std::string& composition() const { return m_composition; }
    bool isComposing() const { return !m_composition.empty(); }

    // Replaces the text (cleaned as insert does) and puts the caret at its end.
    void setText(std::string_view utf8);
    // Inserts at the caret what a player can type into one line: the text up
    // to its first line break, without control characters and invalid UTF-8
    // bytes. True when the text changed.
    bool insert(std::string_view utf8);
    // Removes the character before (backspace) or after (remove) the caret.
    bool backspace();
    bool remove();
    void moveLeft();
    void moveRight();
    void moveHome() { m_caret = 0; }
    void moveEnd() { m_caret = m_text.size(); }
    // The input method's composition in progress (empty: none); cleaned like
    // typed text.
    void setComposition(std::string_view utf8);

    // The bytes of the UTF-8 character starting at `pos` (1 for a byte that
    // starts none), and the start of the character that ends at `pos`.
    static std::size_t characterLength(std::string_view utf8, std::size_t pos);
    static std::size_t previousCharacter(std::string_view utf8, std::size_t pos);
    // Typed text as insert keeps it.
    static std::string clean(std::string_view utf8);

private:
    std::string m_text;
    std::size_t m_caret = 0;
    std::string m_composition;
};

}  // namespace selvane
