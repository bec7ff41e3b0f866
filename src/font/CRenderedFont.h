#pragma once

#include <memory>
#include <string>

#include "font/CFont.h"

namespace selvane {

class CFileFactory;
class CImageLoaders;
class CRenderedFontFile;
class CSurface;

// The back-end for pre-rendered glyphs: face F at size S is read from the
// game data file "F_S.rft". Bold and italic are ignored; the images are used
// as they are, each image being the whole character cell.
class CRenderedFont : public CFont {
public:
    explicit CRenderedFont(std::shared_ptr<CFileFactory> factory);
    ~CRenderedFont() override;

    bool setFont(const std::string& face, int characterSet, int size, bool bold, bool italic) override;
    bool getGlyph(std::uint16_t code, GlyphImage& glyph) override;
    bool isColour() const { return m_colour; }

    // Glyph images beyond this side are refused: a legitimate cell is at most
    // a few times the 255-pixel size, and the atlas reserves the whole image.
    static constexpr int kMaxGlyphSide = 1024;

private:
    std::shared_ptr<CFileFactory> m_factory;
    std::shared_ptr<CImageLoaders> m_loaders;
    std::shared_ptr<CRenderedFontFile> m_file;
    std::string m_name;
    bool m_colour = false;
    std::shared_ptr<CSurface> m_surface;
};

}  // namespace selvane
