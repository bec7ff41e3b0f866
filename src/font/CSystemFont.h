#pragma once

#include <memory>
#include <string>

#include "font/CFont.h"
#include "font/COneFont.h"

namespace selvane {

// The back-end for installed families, on fontconfig and FreeType. A face is
// accepted when it is one of systemFontNames() or a Windows family the
// catch-all maps; "@" + a face selects vertical writing: full-width
// characters take the face's vertical forms and are turned 90° counter-
// clockwise, half-width ones stay as they are. The size is the em, as for a
// Windows font asked for by character height: あ advances `size` pixels.
class CSystemFont : public CFont {
public:
    CSystemFont();
    ~CSystemFont() override;

    bool setFont(const std::string& face, int characterSet, int size, bool bold, bool italic) override;
    bool getGlyph(std::uint16_t code, GlyphImage& glyph) override;

    int getAscent() const { return m_ascent; }
    int getAverageWidth() const { return m_averageWidth; }

private:
    void release();
    bool isFullWidth(std::uint16_t code, std::uint32_t character) const;

    std::shared_ptr<COneFont> m_font;
    COneFont::Style m_style;
    bool m_vertical = false;
    std::int32_t m_ascent = 0;
    std::int32_t m_averageWidth = 0;
    std::int32_t m_wideSpaceAdvance = 0;
};

}  // namespace selvane
