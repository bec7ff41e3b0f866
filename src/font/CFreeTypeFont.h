#pragma once

#include <memory>
#include <string>

#include "font/CFont.h"
#include "font/COneFont.h"

namespace selvane {

class CFile;
class CFileFactory;

// The back-end for font files shipped with the game: the face name is a file
// name in the game data (a folder or a pack archive), rasterised by FreeType.
class CFreeTypeFont : public CFont {
public:
    using COneFont = selvane::COneFont;

    explicit CFreeTypeFont(std::shared_ptr<CFileFactory> factory);
    ~CFreeTypeFont() override;

    bool setFont(const std::string& face, int characterSet, int size, bool bold, bool italic) override;
    bool getGlyph(std::uint16_t code, GlyphImage& glyph) override;

    int getAscent() const { return m_ascent; }

    // No font file larger than this is read into memory.
    static constexpr std::size_t kMaxFontFileBytes = std::size_t(64) << 20;

private:
    std::shared_ptr<COneFont> loadFace(const std::string& face);

    std::shared_ptr<CFile> m_file;
    std::string m_face;
    bool m_bold = false;
    bool m_italic = false;
    std::shared_ptr<COneFont> m_font;
    std::int32_t m_ascent = 0;
};

}  // namespace selvane
