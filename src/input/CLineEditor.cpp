/*
 * Edits one line of UTF-8 text with a byte-offset caret and a separate composition string. Every
 * mutation goes through clean or the character-stepping helpers, so text enters without line
 * breaks, control characters or invalid bytes, and the caret moves whole sequences at a time.
 */
#include "input/CLineEditor.h"

#include "files/CharacterSet.h"

namespace selvane {

namespace {

// Matches bytes of the form 10xxxxxx.
bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

// A byte that starts no valid sequence counts as one, so moveRight and remove always make
// progress.
std::size_t CLineEditor::characterLength(std::string_view utf8, std::size_t pos) {
    if (pos >= utf8.size()) return 0;
    const std::size_t length = validUtf8Length(utf8, pos);
    return length ? length : 1;
}

// Walks back over at most three continuation bytes. Example: "é" (C3 A9) with pos 2 steps to start
// 0, whose sequence length is 2, so 0 is returned; if the length does not match, only one byte is
// stepped back.
std::size_t CLineEditor::previousCharacter(std::string_view utf8, std::size_t pos) {
    if (pos == 0) return 0;
    std::size_t start = pos - 1;
    while (start > 0 && pos - start < 4 && isContinuation(static_cast<unsigned char>(utf8[start]))) --start;
    // Only a whole sequence ending exactly at pos counts as one character.
    return validUtf8Length(utf8, start) == pos - start ? start : pos - 1;
}

// Everything from the first CR or LF on is dropped.
std::string CLineEditor::clean(std::string_view utf8) {
    std::string result;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const unsigned char byte = static_cast<unsigned char>(utf8[pos]);
        if (byte == '\r' || byte == '\n') break;
        const std::size_t length = validUtf8Length(utf8, pos);
        // Invalid bytes are skipped one at a time, as are C0 controls and DEL.
        if (length == 0 || byte < 0x20 || byte == 0x7F) {
            pos += 1;
            continue;
        }
        // C1 controls (U+0080-U+009F) are no characters to type either.
        if (!(length == 2 && byte == 0xC2 && static_cast<unsigned char>(utf8[pos + 1]) < 0xA0))
            result.append(utf8.substr(pos, length));
        pos += length;
    }
    return result;
}

void CLineEditor::setText(std::string_view utf8) {
    m_text = clean(utf8);
    m_caret = m_text.size();
    m_composition.clear();
}

bool CLineEditor::insert(std::string_view utf8) {
    const std::string typed = clean(utf8);
    if (typed.empty()) return false;
    // The composition is left as it is; only committed text changes.
    m_text.insert(m_caret, typed);
    m_caret += typed.size();
    return true;
}

bool CLineEditor::backspace() {
    if (m_caret == 0) return false;
    const std::size_t start = previousCharacter(m_text, m_caret);
    m_text.erase(start, m_caret - start);
    m_caret = start;
    return true;
}

bool CLineEditor::remove() {
    if (m_caret >= m_text.size()) return false;
    m_text.erase(m_caret, characterLength(m_text, m_caret));
    return true;
}

void CLineEditor::moveLeft() { m_caret = previousCharacter(m_text, m_caret); }

// At the end characterLength returns 0, so the caret stays put.
void CLineEditor::moveRight() { m_caret += characterLength(m_text, m_caret); }

void CLineEditor::setComposition(std::string_view utf8) { m_composition = clean(utf8); }

}  // namespace selvane
