#pragma once

#include <map>
#include <string>
#include <string_view>

#include "files/TextEncoding.h"

namespace selvane {

// An INI document in memory: section name -> key -> value, all byte strings
// compared case-sensitively. Keys before the first section header belong to
// the section with the empty name. Parsing follows the engine's own character
// state machine so that odd files (a missing '=', a stray ']') read exactly as
// games made for it expect.
class CIni {
public:
    using Section = std::map<std::string, std::string>;

    explicit CIni(TextEncoding encoding = textEncoding()) : m_encoding(encoding) {}

    // Replaces the whole content with the parsed text.
    void parse(std::string_view text);

    // The value, or "" when the section or key is absent.
    std::string getString(std::string_view section, std::string_view key) const;
    // The value when the key exists (even empty), else `fallback`.
    std::string getString(std::string_view section, std::string_view key, std::string_view fallback) const;
    // atoi of the value when the key exists with a non-empty value, else `fallback`.
    int getInt(std::string_view section, std::string_view key, int fallback) const;
    // The value when present, else nullptr.
    const std::string* find(std::string_view section, std::string_view key) const;

    const std::map<std::string, Section, std::less<>>& sections() const { return m_sections; }
    TextEncoding encoding() const { return m_encoding; }

private:
    TextEncoding m_encoding;
    std::map<std::string, Section, std::less<>> m_sections;
};

}  // namespace selvane
