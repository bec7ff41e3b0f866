/*
 * Parses INI text into sections of key/value pairs with a one-pass, character-by-character state
 * machine. Multi-byte characters in the configured encoding are copied whole. parse fills
 * m_sections, and find and the getters read from it afterwards. After any parse the empty-named
 * section exists, because it is stored at the first '[' or at the end.
 */
#include "config/CIni.h"

#include "config/Numbers.h"

namespace selvane {

namespace {

enum class State { LineStart, SectionName, Key, Value, Comment };

std::string trimBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

void CIni::parse(std::string_view text) {
    m_sections.clear();

    State state = State::LineStart;
    std::string sectionName;
    Section section;
    std::string key;
    std::string value;

    auto storeSection = [&] {
        // A repeated section header replaces the earlier section completely instead of merging
        // with it.
        m_sections.insert_or_assign(sectionName, std::move(section));
        section.clear();
    };
    auto storePair = [&] {
        // Blanks and tabs are trimmed from both sides, and a repeated key keeps the last value.
        section.insert_or_assign(trimBlanks(key), trimBlanks(value));
        key.clear();
        value.clear();
    };

    std::size_t pos = 0;
    while (pos < text.size()) {
        // A multi-byte character is always taken whole and never interpreted.
        const std::size_t length = characterLength(text, pos, m_encoding);
        const std::string_view character = text.substr(pos, length);
        // Multi-byte characters get c = '\0', so none of the ASCII tests below can match part of
        // one.
        const char c = length == 1 ? text[pos] : '\0';
        pos += length;

        // `\` in names and keys takes the next whole character literally.
        auto takeEscaped = [&](std::string& target) {
            const std::size_t next = characterLength(text, pos, m_encoding);
            target.append(text.substr(pos, next));
            pos += next;
        };

        auto keyCharacter = [&] {
            // A newline is not special while reading a key, so a line without '=' carries on into
            // the next line's key until an '=' appears.
            if (c == '=') state = State::Value;
            else if (c == '\r') {}
            else if (c == '\\') takeEscaped(key);
            else key.append(character);
        };

        switch (state) {
        case State::LineStart:
            // Leading blanks and empty lines are skipped; ';' counts as a comment only at the very
            // start of a line.
            if (length == 1 && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) break;
            if (c == ';') {
                state = State::Comment;
            } else if (c == '[') {
                // Saves whatever was collected under the previous name, empty-named keys included,
                // before the new name starts.
                storeSection();
                sectionName.clear();
                state = State::SectionName;
            } else {
                // Any other character starts a key and is read as part of it,
                // so "=v" gives the empty key and "\;k=v" escapes the ';'.
                key.clear();
                state = State::Key;
                keyCharacter();
            }
            break;
        case State::SectionName:
            // After ']' the rest of the line is read from LineStart, so "[a] k=v" stores key "k"
            // in section "a".
            if (c == ']') state = State::LineStart;
            else if (c == '\r') {}
            else if (c == '\\') takeEscaped(sectionName);
            else sectionName.append(character);
            break;
        case State::Key:
            keyCharacter();
            break;
        case State::Value:
            // The value runs to the newline; ';' and '=' inside it are kept as text, and a CR is
            // dropped.
            if (c == '\n') {
                storePair();
                state = State::LineStart;
            } else if (c != '\r') {
                value.append(character);
            }
            break;
        case State::Comment:
            if (c == '\n') state = State::LineStart;
            break;
        }
    }

    // Stores a last line with no newline; a final key without '=' is stored with an empty value.
    if (state == State::Key || state == State::Value) storePair();
    storeSection();
}

const std::string* CIni::find(std::string_view section, std::string_view key) const {
    auto foundSection = m_sections.find(section);
    if (foundSection == m_sections.end()) return nullptr;
    // Section maps use the plain std::less comparator, so the key has to be converted to
    // std::string for lookup.
    auto found = foundSection->second.find(std::string(key));
    return found == foundSection->second.end() ? nullptr : &found->second;
}

std::string CIni::getString(std::string_view section, std::string_view key) const {
    const std::string* value = find(section, key);
    return value ? *value : std::string();
}

std::string CIni::getString(std::string_view section, std::string_view key, std::string_view fallback) const {
    const std::string* value = find(section, key);
    return value ? *value : std::string(fallback);
}

int CIni::getInt(std::string_view section, std::string_view key, int fallback) const {
    const std::string* value = find(section, key);
    // An empty value gives fallback, just like a missing key.
    return value && !value->empty() ? atoiClamped(*value) : fallback;
}

}  // namespace selvane
