/*
 * The value keeps both forms, one authoritative by kind and the other a lazily filled cache. Each
 * setter records the kind and clears the cache flag. The const readers fill the other form on
 * first use through mutable members. isNumeric checks string text with isNumericText, while toInt
 * converts any text without that check.
 */
#include "script/CVariant.h"

#include <charconv>

#include "script/WindowsNumbers.h"

namespace selvane {

// For an integer, the decimal text is written into m_string once; 16 bytes are enough for the
// longest int32, "-2147483648", which has 11 characters.
const std::string& CVariant::toString() const {
    if (m_kind == Kind::Integer && !m_cacheValid) {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, m_int).ptr;
        m_string.assign(digits, end);
        m_cacheValid = true;
    }
    return m_string;
}

std::int32_t CVariant::toInt() const {
    if (m_kind == Kind::String && !m_cacheValid) {
        // Only a '0' followed by 'x' or 'X' selects base 16, so "0x1F" is read in base 16 and
        // "017" in base 10.
        const bool hex = m_string.size() >= 2 && m_string[0] == '0' && (m_string[1] == 'x' || m_string[1] == 'X');
        m_int = static_cast<std::int32_t>(strtoulWindows(m_string, hex ? 16 : 10));
        m_cacheValid = true;
    }
    return m_int;
}

void CVariant::setString(std::string_view value) {
    m_kind = Kind::String;
    m_string.assign(value);
    // Clearing the flag makes the next toInt parse the new text instead of returning the number
    // cached from the old one.
    m_cacheValid = false;
}

void CVariant::setInt(std::int32_t value) {
    m_kind = Kind::Integer;
    m_int = value;
    // The flag is cleared so that toString regenerates the digits instead of returning the text of
    // an earlier value.
    m_cacheValid = false;
}

bool CVariant::isNumeric() const {
    return m_kind == Kind::Integer || isNumericText(m_string);
}

bool isNumericText(std::string_view text) {
    if (text.empty()) return false;
    auto all = [](std::string_view digits, auto accept) {
        for (char c : digits) {
            if (!accept(c)) return false;
        }
        return true;
    };
    auto decimal = [](char c) { return c >= '0' && c <= '9'; };
    auto hexadecimal = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return all(text.substr(2), hexadecimal);
    // A minus sign is accepted only before decimal digits: "-0x5" falls through to here and fails
    // on the 'x'.
    if (text[0] == '-') text.remove_prefix(1);
    return all(text, decimal);
}

}  // namespace selvane
