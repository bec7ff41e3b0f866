#include "font/CFont.h"

#include "files/CharacterSet.h"

namespace selvane {

CFont::CFont() : m_encoding(textEncoding()) {}
CFont::~CFont() = default;

void CFont::clearLineMetrics() {
    m_strikeoutSize = m_strikeoutPosition = m_underlineSize = m_underlinePosition = 0;
}

std::uint32_t unicodeOfCode(std::uint16_t code, TextEncoding encoding) {
    if (encoding != TextEncoding::ShiftJis || code <= 127) return code;
    std::string bytes;
    if (code < 256) bytes.push_back(static_cast<char>(code));
    else {
        bytes.push_back(static_cast<char>(code >> 8));
        bytes.push_back(static_cast<char>(code & 0xFF));
    }
    const std::u16string units = sjisToUtf16(bytes);
    // Our converter marks bytes that are no character with U+FFFD where
    // Windows yields nothing; both mean "no character".
    if (units.empty() || units[0] == u'\uFFFD') return 0;
    return units[0];
}

bool isWideSpaceCode(std::uint16_t code, TextEncoding encoding) {
    return code == 0x3000 || (encoding == TextEncoding::ShiftJis && code == 0x8140);
}

}  // namespace selvane
