/*
 * Implements the scanner's configuration setters and its scanning steps. Each setter that changes
 * which bytes are special rebuilds the comment-start and plain-text tables through
 * updatePlainText. The scanning steps move m_state.position by whole characters of the encoding
 * and count newlines into m_state.line. readUntil uses the plain-text table to copy runs of
 * ordinary bytes in one append, and examines a character on its own only where such a run ends.
 * setText must come first, because every scanning step reads the State it resets.
 */
#include "script/CScriptParser.h"

namespace selvane {

// Marks each byte of `characters`. Duplicates do no harm, and an empty view gives a set with
// nothing marked.
CScriptParser::CharSet CScriptParser::charSet(std::string_view characters) {
    CharSet set{};
    for (char c : characters) set[static_cast<unsigned char>(c)] = true;
    return set;
}

// Builds the tables here so they already match the default escape and bracket before any setter
// runs.
CScriptParser::CScriptParser(TextEncoding encoding) : m_encoding(encoding) {
    updatePlainText();
}

void CScriptParser::setEscape(char escape) {
    m_escape = escape;
    updatePlainText();
}

void CScriptParser::setTagStarters(std::string_view characters) {
    m_tagStarters = charSet(characters);
    updatePlainText();
}

// Line-start markers play no part in the plain-text table, so unlike the other setters this one
// does not rebuild it.
void CScriptParser::setLineStartMarkers(std::string_view characters) {
    m_lineStartMarkers = charSet(characters);
}

void CScriptParser::addLineStartMarker(char marker) {
    m_lineStartMarkers[static_cast<unsigned char>(marker)] = true;
}

void CScriptParser::setBracket(char open, char close) {
    m_bracketOpen = open;
    m_bracketClose = close;
    updatePlainText();
}

void CScriptParser::setLineComments(std::vector<std::string> starts) {
    m_lineComments = std::move(starts);
    updatePlainText();
}

void CScriptParser::setBlockComment(std::string open, std::string close) {
    m_blockOpen = std::move(open);
    m_blockClose = std::move(close);
    updatePlainText();
}

// m_commentStarts marks only the first byte of each comment opener, so commentHere() can turn most
// bytes away with one lookup before it compares whole strings. A lead byte of a multi-byte
// character is never plain, so a bulk run ends there and the character is then taken whole.
void CScriptParser::updatePlainText() {
    m_commentStarts = CharSet{};
    for (const std::string& start : m_lineComments) {
        // An empty line-comment start gets no first byte, so it cannot make a byte look like a
        // comment start.
        if (!start.empty()) m_commentStarts[static_cast<unsigned char>(start[0])] = true;
    }
    if (!m_blockOpen.empty()) m_commentStarts[static_cast<unsigned char>(m_blockOpen[0])] = true;
    for (int c = 0; c < 256; ++c) {
        const auto byte = static_cast<unsigned char>(c);
        m_plainText[byte] = leadByteLength(byte, m_encoding) == 1 && !m_tagStarters[byte] &&
                            !m_commentStarts[byte] && c != m_escape && c != m_bracketOpen &&
                            c != '\t' && c != '\r' && c != '\n' && c != ' ' && c != 0;
    }
}

// Resets the position to 0, the line to 1 and at-line-start to on. Only a view is kept, so the
// text must outlive the scanning.
void CScriptParser::setText(std::string_view text) {
    m_state = State{text, 0, 1, 1};
}

void CScriptParser::advanceCharacter() {
    if (current() == '\n') ++m_state.line;
    m_state.position += characterLengthHere();
}

// Line comments are tried before the block opener, so where both share a prefix the line comment
// wins.
int CScriptParser::commentStartingHere() const {
    const std::string_view here = rest();
    for (const std::string& start : m_lineComments) {
        if (here.starts_with(start)) return 1;
    }
    if (!m_blockOpen.empty() && here.starts_with(m_blockOpen)) return 2;
    return 0;
}

// A line comment stops on its newline without consuming it, so the caller counts that line. A
// block comment is stepped over whole characters until the closer, and an unclosed one runs to the
// end of the text.
void CScriptParser::skipComment(int kind) {
    if (kind == 1) {
        while (!atEnd() && current() != '\n') m_state.position += characterLengthHere();
        return;
    }
    m_state.position += m_blockOpen.size();
    while (!atEnd()) {
        if (rest().starts_with(m_blockClose)) {
            m_state.position += m_blockClose.size();
            return;
        }
        advanceCharacter();
    }
}

// Tab, CR, space and newline are single bytes, so each is stepped one byte. Any other byte is
// checked for a comment start, which skipComment consumes whole.
void CScriptParser::skip(bool spaces, bool newlines) {
    while (!atEnd()) {
        const unsigned char c = current();
        if (c == '\t' || c == '\r' || (c == ' ' && spaces)) {
            ++m_state.position;
        } else if (c == '\n' && newlines) {
            ++m_state.position;
            ++m_state.line;
        } else if (const int kind = commentHere()) {
            skipComment(kind);
        } else {
            return;
        }
    }
}

void CScriptParser::readUntil(std::string& out, const CharSet& stops, bool stopAtSkippable) {
    const std::string_view text = m_state.text;
    while (!atEnd()) {
        // Copy a run of ordinary single-byte characters in one piece.
        std::size_t end = m_state.position;
        while (end < text.size()) {
            const auto byte = static_cast<unsigned char>(text[end]);
            // A byte in `stops` ends the run even when it is plain text, so stops take precedence
            // over the table.
            if (stops[byte] || !m_plainText[byte]) break;
            ++end;
        }
        if (end > m_state.position) {
            out.append(text.substr(m_state.position, end - m_state.position));
            m_state.position = end;
            // Loops back instead of falling through, because the run may have reached the end of
            // the text.
            continue;
        }
        const unsigned char c = current();
        if (stops[c]) return;
        // A space does not stop here even with stopAtSkippable; it is copied unless `stops` holds
        // it.
        if (stopAtSkippable && (c == '\t' || c == '\r' || commentHere() != 0)) return;
        // The escape is dropped, and the next character is copied whole below, even when it is a
        // stop byte or a newline. An escape at the very end is dropped and ends the read.
        if (c == static_cast<unsigned char>(m_escape)) {
            ++m_state.position;
            if (atEnd()) return;
        }
        const std::size_t length = characterLengthHere();
        if (current() == '\n') ++m_state.line;
        out.append(text.substr(m_state.position, length));
        m_state.position += length;
    }
}

// Escapes are not honoured here. Because advanceCharacter steps whole characters, a terminator's
// bytes inside a multi-byte character do not match. Newlines inside the terminator itself are not
// counted.
bool CScriptParser::readRawUntil(std::string& out, std::string_view terminator) {
    const std::size_t start = m_state.position;
    while (!atEnd()) {
        if (rest().starts_with(terminator)) {
            out.append(m_state.text.substr(start, m_state.position - start));
            m_state.position += terminator.size();
            return true;
        }
        advanceCharacter();
    }
    out.append(m_state.text.substr(start));
    return false;
}

}  // namespace selvane
