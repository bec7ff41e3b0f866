#include "text/CFontRendererGlyphSource.h"

#include "files/CharacterSet.h"

namespace selvane {

static_assert(int(FontStyleBold) == int(GlyphStyleBold) && int(FontStyleItalic) == int(GlyphStyleItalic) &&
                  int(FontStyleUnderline) == int(GlyphStyleUnderline) &&
                  int(FontStyleStrikeout) == int(GlyphStyleStrikeout) && int(FontStyleShadow) == int(GlyphStyleShadow) &&
                  int(FontStyleOutline) == int(GlyphStyleOutline),
              "the font renderer's style bits are the glyph source's");

bool CFontRendererGlyphSource::setFont(const std::string& face, std::uint8_t size, bool bold, bool italic,
                                       bool underline, bool strikeout) {
    m_face = face;
    if (!m_renderer->setFont(face, size, bold, italic, underline, strikeout)) return false;
    // The default face ("ＭＳ ゴシック") is kept in Shift_JIS whatever the
    // game's encoding, as games were made with it: a UTF-8 game that never
    // names a face of its own still gets it.
    if (m_renderer->getEncoding() != TextEncoding::Utf8) return true;
    const std::string utf8 = engineToUtf8(face, TextEncoding::ShiftJis);
    return utf8 == face || m_renderer->setFont(utf8, size, bold, italic, underline, strikeout);
}

std::shared_ptr<IGlyphSource> makeGameGlyphSource(std::shared_ptr<CFileFactory> files,
                                                  std::shared_ptr<IGraphicsRenderer> renderer) {
    return std::make_shared<CFontRendererGlyphSource>(std::make_unique<CFontRenderer>(std::move(files), std::move(renderer)));
}

}  // namespace selvane
