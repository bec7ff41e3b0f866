#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "files/TextEncoding.h"

namespace selvane {

// A configurable character scanner for tag languages: which characters start
// one-character tags, which mark special lines, the bracket pair, the comment
// forms and the escape character. Every step is lead-byte aware in its
// encoding, so a Shift_JIS character whose second byte is '\', '[' or '@'
// (表, ソ, ー …) is never taken for one of them, and no step runs past the
// end of the text.
class CScriptParser {
public:
    using CharSet = std::array<bool, 256>;
    static CharSet charSet(std::string_view characters);

    explicit CScriptParser(TextEncoding encoding = textEncoding());
    virtual ~CScriptParser() = default;

    TextEncoding encoding() const { return m_encoding; }

protected:
    // Configuration.
    void setEscape(char escape);
    void setTagStarters(std::string_view characters);
    void setLineStartMarkers(std::string_view characters);
    void addLineStartMarker(char marker);
    void setLettersStartLineTags(bool on) { m_lettersStartLineTags = on; }
    void setBracket(char open, char close);
    void setLineComments(std::vector<std::string> starts);
    void setBlockComment(std::string open, std::string close);

    bool isTagStarter(unsigned char c) const { return m_tagStarters[c]; }
    bool isLineStartMarker(unsigned char c) const { return m_lineStartMarkers[c]; }
    bool lettersStartLineTags() const { return m_lettersStartLineTags; }
    char bracketOpen() const { return m_bracketOpen; }
    char bracketClose() const { return m_bracketClose; }
    char escape() const { return m_escape; }

    // Scanning state.
    struct State {
        std::string_view text;
        std::size_t position = 0;
        int line = 1;
        int atLineStart = 1;
    };
    void setText(std::string_view text);
    const State& state() const { return m_state; }
    void restoreState(const State& state) { m_state = state; }

    bool atEnd() const { return m_state.position >= m_state.text.size(); }
    // The byte at the position, 0 at the end.
    unsigned char current() const {
        return atEnd() ? 0 : static_cast<unsigned char>(m_state.text[m_state.position]);
    }
    std::string_view rest() const { return m_state.text.substr(m_state.position); }
    std::string_view text() const { return m_state.text; }
    std::size_t position() const { return m_state.position; }
    // Moves forward without counting lines (callers step over no newline).
    void advanceBytes(std::size_t count) { m_state.position += count; }
    std::size_t characterLengthHere() const {
        return characterLength(m_state.text, m_state.position, m_encoding);
    }
    // Steps over one whole character, counting a newline.
    void advanceCharacter();
    int line() const { return m_state.line; }
    void setLine(int line) { m_state.line = line; }
    bool atLineStart() const { return m_state.atLineStart != 0; }
    void setAtLineStart(bool on) { m_state.atLineStart = on ? 1 : 0; }

    // Drops tabs and CRs, spaces and newlines when asked, and comments.
    void skip(bool spaces, bool newlines);
    // Appends characters to `out` until one of `stops` or the end; the escape
    // character is dropped and the character after it taken literally. With
    // `stopAtSkippable` it also stops where skip() would drop something (a
    // tab, a CR or a comment start).
    void readUntil(std::string& out, const CharSet& stops, bool stopAtSkippable);
    // Appends the raw text up to the next whole-character occurrence of
    // `terminator` and steps over the terminator; false when the text ended
    // first (everything up to the end was appended).
    bool readRawUntil(std::string& out, std::string_view terminator);
    // 1 for a line comment, 2 for a block comment starting here, else 0.
    int commentHere() const { return m_commentStarts[current()] ? commentStartingHere() : 0; }

    // Characters a run of plain text can copy without looking closer: single
    // bytes that are not tags, escapes, comment starts, blanks or newlines.
    bool isPlainText(unsigned char c) const { return m_plainText[c]; }

private:
    void updatePlainText();
    // commentHere() where a comment may start.
    int commentStartingHere() const;
    void skipComment(int kind);

    TextEncoding m_encoding;
    State m_state;
    char m_escape = '\\';
    CharSet m_tagStarters{};
    CharSet m_lineStartMarkers{};
    bool m_lettersStartLineTags = false;
    char m_bracketOpen = '[';
    char m_bracketClose = ']';
    std::vector<std::string> m_lineComments;
    std::string m_blockOpen;
    std::string m_blockClose;
    CharSet m_commentStarts{};
    CharSet m_plainText{};
};

}  // namespace selvane
