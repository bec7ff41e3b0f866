#pragma once

#include <cstdint>
#include <string>

#include "files/TextEncoding.h"
#include "font/GlyphImage.h"

namespace selvane {

// The Windows character-set number the font renderer always passes.
inline constexpr int kShiftJisCharset = 128;

// A font back-end: turns one 16-bit character code (a Shift_JIS code in
// ShiftJis, a UTF-16 unit in Utf8) of the selected face and size into a
// GlyphImage. Both operations return true on failure.
class CFont {
public:
    CFont();
    virtual ~CFont();
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    virtual bool setFont(const std::string& face, int characterSet, int size, bool bold, bool italic) = 0;
    virtual TextEncoding getEncoding() const { return m_encoding; }
    virtual void setEncoding(TextEncoding encoding) { m_encoding = encoding; }
    virtual bool getGlyph(std::uint16_t code, GlyphImage& glyph) = 0;
    virtual int getSize() const { return m_size; }
    virtual int getStrikeoutSize() const { return m_strikeoutSize; }
    virtual int getStrikeoutPosition() const { return m_strikeoutPosition; }
    virtual int getUnderlineSize() const { return m_underlineSize; }
    virtual int getUnderlinePosition() const { return m_underlinePosition; }

protected:
    void clearLineMetrics();

    TextEncoding m_encoding;
    std::uint8_t m_size = 0;
    std::int32_t m_strikeoutSize = 0;
    std::int32_t m_strikeoutPosition = 0;
    std::int32_t m_underlineSize = 0;
    std::int32_t m_underlinePosition = 0;
};

// The character a back-end code stands for, as a Unicode code unit: Shift_JIS
// codes above 127 are converted (one byte below 256, else high then low byte);
// a code that converts to nothing, or to an invalid sequence, gives 0.
std::uint32_t unicodeOfCode(std::uint16_t code, TextEncoding encoding);

// The full-width space in either encoding.
bool isWideSpaceCode(std::uint16_t code, TextEncoding encoding);

}  // namespace selvane
