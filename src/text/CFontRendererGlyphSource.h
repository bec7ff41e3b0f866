#pragma once

#include <memory>

#include "font/CFontRenderer.h"
#include "text/IGlyphSource.h"

namespace selvane {

class CFileFactory;
class IGraphicsRenderer;

// A text layer's glyphs from the font renderer: game font files, rendered
// font files and installed families, composed into the shared atlas.
class CFontRendererGlyphSource : public IGlyphSource {
public:
    explicit CFontRendererGlyphSource(std::unique_ptr<CFontRenderer> renderer) : m_renderer(std::move(renderer)) {}

    bool setFont(const std::string& face, std::uint8_t size, bool bold, bool italic, bool underline,
                 bool strikeout) override;
    void setShadowOutline(bool shadow, bool outline) override { m_renderer->setShadowOutline(shadow, outline); }
    // The face as the layer asked for it (see setFont).
    std::string getFaceName() const override { return m_face; }
    std::uint8_t getSize() const override { return std::uint8_t(m_renderer->getSize()); }
    // The renderer's style bits are the same as GlyphStyle's.
    std::uint8_t getStyle() const override { return m_renderer->getStyle(); }
    void setEncoding(TextEncoding encoding) override { m_renderer->setEncoding(encoding); }
    GlyphSurface getGlyph(std::uint16_t code, std::uint32_t textColour, std::uint32_t shadowColour,
                          std::uint32_t outlineColour) override {
        const CFontRenderer::CClippedSurface glyph = m_renderer->getGlyph(code, textColour, shadowColour, outlineColour);
        return {glyph.getSurface(), glyph.getRect()};
    }

    CFontRenderer& renderer() { return *m_renderer; }

private:
    std::unique_ptr<CFontRenderer> m_renderer;
    std::string m_face;
};

// The glyph source every message layer of a running game gets: the standard
// back-ends over the game's files, atlas pages made by the display's renderer.
std::shared_ptr<IGlyphSource> makeGameGlyphSource(std::shared_ptr<CFileFactory> files,
                                                  std::shared_ptr<IGraphicsRenderer> renderer);

}  // namespace selvane
