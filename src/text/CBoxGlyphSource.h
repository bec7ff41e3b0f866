#pragma once

#include <map>
#include <memory>
#include <string>

#include "text/IGlyphSource.h"

namespace selvane {

// A glyph source without fonts: every character is a solid box of the text
// colour (blanks are empty boxes), half the size wide for ASCII and the full
// size for everything else. Message layers use it until a font renderer is
// at hand, so text lays out, reveals, overflows and waits exactly as with
// real glyphs of those advances.
class CBoxGlyphSource : public IGlyphSource {
public:
    bool setFont(const std::string& face, std::uint8_t size, bool bold, bool italic, bool underline,
                 bool strikeout) override;
    void setShadowOutline(bool shadow, bool outline) override;
    std::string getFaceName() const override { return m_face; }
    std::uint8_t getSize() const override { return m_size; }
    std::uint8_t getStyle() const override { return m_style; }
    void setEncoding(TextEncoding) override {}
    GlyphSurface getGlyph(std::uint16_t code, std::uint32_t textColour, std::uint32_t shadowColour,
                          std::uint32_t outlineColour) override;

private:
    std::string m_face;
    std::uint8_t m_size = 0, m_style = 0;
    // One page per colour: a solid half over a clear half.
    std::map<std::uint32_t, std::shared_ptr<ISurface>> m_pages;
};

}  // namespace selvane
