#include "text/CFontRendererGlyphSource.h"

namespace selvane {

static_assert(int(FontStyleBold) == int(GlyphStyleBold) && int(FontStyleItalic) == int(GlyphStyleItalic) &&
                  int(FontStyleUnderline) == int(GlyphStyleUnderline) &&
                  int(FontStyleStrikeout) == int(GlyphStyleStrikeout) && int(FontStyleShadow) == int(GlyphStyleShadow) &&
                  int(FontStyleOutline) == int(GlyphStyleOutline),
              "the font renderer's style bits are the glyph source's");

std::shared_ptr<IGlyphSource> makeGameGlyphSource(std::shared_ptr<CFileFactory> files,
                                                  std::shared_ptr<IGraphicsRenderer> renderer) {
    return std::make_shared<CFontRendererGlyphSource>(std::make_unique<CFontRenderer>(std::move(files), std::move(renderer)));
}

}  // namespace selvane
