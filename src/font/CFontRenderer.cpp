/*
 * Turns characters into styled glyph images on shared atlas pages and caches them by face,
 * colours, code, size and style. setFont picks the first back-end that accepts the face, and
 * decodeChar turns the text's next character into a back-end code. getGlyph answers from the cache
 * or renders through the current back-end. It then takes a box from the atlas for the size class,
 * composes the glyph into it and caches the box. clearCaches resets the cache, the atlases and the
 * byte count together.
 */
#include "font/CFontRenderer.h"

#include "files/CharacterSet.h"
#include "font/CFont.h"
#include "font/CFreeTypeFont.h"
#include "font/CRenderedFont.h"
#include "font/CSystemFont.h"
#include "font/GlyphCache.h"
#include "font/GlyphCompose.h"
#include "render/CSurface.h"
#include "render/IGraphicsRenderer.h"

namespace selvane {

// --- atlas -------------------------------------------------------------

CFontRenderer::CAtlas::CAtlas(std::shared_ptr<IGraphicsRenderer> renderer, int pageWidth, int pageHeight)
    : m_renderer(std::move(renderer)), m_pageWidth(pageWidth), m_pageHeight(pageHeight) {}

CFontRenderer::CAtlas::~CAtlas() = default;

// Uses the graphics renderer's surface when there is one, else a CSurface; each counts 4 bytes per
// pixel, so a 256 by 256 page adds 262144.
std::shared_ptr<ISurface> CFontRenderer::CAtlas::newSurface(int width, int height) {
    std::shared_ptr<ISurface> surface = m_renderer ? m_renderer->createSurface() : std::make_shared<CSurface>();
    if (!surface || surface->create(width, height, SurfaceFormatAlpha, 0)) return nullptr;
    surface->lock();
    surface->clear();
    atlasByteCounter() += std::uint64_t(width) * height * 4;
    return surface;
}

// Shelf packing: boxes go left to right with a 1-pixel gap, a new shelf starts below the tallest
// box when the width runs out, and a new page starts when the height does. With page width 256,
// m_x 250 and width 10, 260 exceeds 256, so the box moves to a new shelf.
CFontRenderer::CClippedSurface CFontRenderer::CAtlas::allocate(int width, int height) {
    if (width < 0 || height < 0) return {};
    // A box no page can hold gets a surface of its own rather than running
    // past the page's last row.
    if (width > m_pageWidth || height > m_pageHeight) {
        // Only a box too large for a page gets here, so at most one side can be 0; it is raised to
        // 1 to make a valid surface.
        auto own = newSurface(std::max(width, 1), std::max(height, 1));
        if (!own) return {};
        return {std::move(own), TRect<int>(0, 0, width, height)};
    }
    if (m_x + width > m_pageWidth) {
        m_y += m_shelfHeight + 1;
        m_x = 0;
        m_shelfHeight = 0;
    }
    if (!m_page || m_y + height > m_pageHeight) {
        auto page = newSurface(m_pageWidth, m_pageHeight);
        if (!page) return {};
        m_page = std::move(page);
        m_x = m_y = m_shelfHeight = 0;
    }
    // The shelf is as high as its tallest box, which sets where the next shelf begins.
    m_shelfHeight = std::max(m_shelfHeight, height);
    CClippedSurface result(m_page, TRect<int>(m_x, m_y, width, height));
    m_x += width + 1;
    return result;
}

// --- renderer ----------------------------------------------------------

CFontRenderer::CFontRenderer(std::vector<std::shared_ptr<CFont>> backEnds, std::shared_ptr<IGraphicsRenderer> renderer)
    : m_backEnds(std::move(backEnds)), m_renderer(std::move(renderer)), m_encoding(textEncoding()) {}

// setFont tries the back-ends in this order: FreeType, rendered, then system.
CFontRenderer::CFontRenderer(std::shared_ptr<CFileFactory> factory, std::shared_ptr<IGraphicsRenderer> renderer)
    : CFontRenderer({std::make_shared<CFreeTypeFont>(factory), std::make_shared<CRenderedFont>(factory),
                     std::make_shared<CSystemFont>()},
                    std::move(renderer)) {}

CFontRenderer::~CFontRenderer() = default;

// The shadow and outline bits survive a face change; the other style bits come from the arguments.
// True when no back-end accepts the face.
bool CFontRenderer::setFont(const std::string& face, int size, bool bold, bool italic, bool underline, bool strikeout) {
    m_face = face;
    m_size = static_cast<std::uint8_t>(size);
    m_style = static_cast<std::uint8_t>((m_style & (FontStyleShadow | FontStyleOutline)) | (bold ? FontStyleBold : 0) |
                                        (italic ? FontStyleItalic : 0) | (underline ? FontStyleUnderline : 0) |
                                        (strikeout ? FontStyleStrikeout : 0));
    for (const auto& font : m_backEnds) {
        if (font && !font->setFont(face, kShiftJisCharset, size, bold, italic)) {
            m_current = font;
            return false;
        }
    }
    // Keeping the old back-end would draw later text in the old face and
    // cache it under the new face's name.
    m_current.reset();
    return true;
}

void CFontRenderer::setShadowOutline(bool shadow, bool outline) {
    m_style = static_cast<std::uint8_t>((m_style & ~(FontStyleShadow | FontStyleOutline)) |
                                        (shadow ? FontStyleShadow : 0) | (outline ? FontStyleOutline : 0));
}

// Two-byte codes are packed high byte first: Shift_JIS 0x82 0xA0 gives 0x82A0. UTF-8 text converts
// the first character and keeps its first UTF-16 unit.
std::uint16_t CFontRenderer::decodeChar(std::string_view text) const {
    if (text.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(text[0]);
    // A text cut after a lead byte reads the zero that ends a C string.
    const std::uint8_t b2 = text.size() > 1 ? static_cast<std::uint8_t>(text[1]) : 0;
    switch (m_encoding) {
    case TextEncoding::ShiftJis:
        if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) return static_cast<std::uint16_t>(b << 8 | b2);
        return b;
    case TextEncoding::EucJp:
        if ((b >= 0xA1 && b <= 0xF4) || b == 0x8E) return static_cast<std::uint16_t>(b << 8 | b2);
        return b;
    case TextEncoding::Utf8: {
        if (b < 0x80) return b;
        const std::u16string units = utf8ToUtf16(text.substr(0, characterLength(text, 0, m_encoding)));
        return units.empty() ? 0 : static_cast<std::uint16_t>(units[0]);
    }
    }
    return 0;
}

CFontRenderer::CClippedSurface CFontRenderer::getGlyph(std::uint16_t code, std::uint32_t textColour,
                                                       std::uint32_t shadowColour, std::uint32_t outlineColour) {
    if (!m_current || code == 0) return {};
    // The code fills bits 0-15, the size bits 16-23 and the style bits 24-31: code 0x41 at size 24
    // with no style gives 0x00180041.
    GlyphKey key{m_face, textColour, shadowColour, outlineColour,
                 std::uint32_t(code) | std::uint32_t(m_size) << 16 | std::uint32_t(m_style) << 24};
    GlyphCache& cache = glyphCache();
    if (auto it = cache.find(key); it != cache.end()) return it->second;

    GlyphImage glyph;
    // A back-end failure caches nothing, so the same code is tried again on the next call.
    if (m_current->getGlyph(code, glyph)) return {};
    GlyphStyle style;
    style.shadow = m_style & FontStyleShadow;
    style.outline = m_style & FontStyleOutline;
    style.underline = m_style & FontStyleUnderline;
    style.strikeout = m_style & FontStyleStrikeout;
    style.underlinePosition = m_current->getUnderlinePosition();
    style.underlineSize = m_current->getUnderlineSize();
    style.strikeoutPosition = m_current->getStrikeoutPosition();
    style.strikeoutSize = m_current->getStrikeoutSize();
    const int extra = glyphBoxExtra(style);

    // Sizes share an atlas in groups of 8: sizes 16 to 23 use atlas 2.
    auto& atlas = atlasTable()[m_size / 8];
    if (!atlas) atlas = std::make_unique<CAtlas>(m_renderer);
    CClippedSurface result = atlas->allocate(glyph.advance + extra, glyph.cellHeight + extra);
    if (result.empty()) return {};

    // A plain space is not composed but is still cached with its box; underline and strikeout must
    // still draw across it.
    const bool space = code == 0x20 || isWideSpaceCode(code, m_encoding);
    if (!space || style.underline || style.strikeout) {
        ISurface& surface = *result.getSurface();
        surface.lock();
        const TRect<int>& rect = result.getRect();
        if (std::uint8_t* row = surface.getLine(rect.top())) {
            const GlyphBox box{row + rect.left() * 4, surface.getPitch(), rect.width(), rect.height()};
            composeGlyph(glyph, style, {textColour, shadowColour, outlineColour}, box);
        }
    }
    cache.emplace(std::move(key), result);
    return result;
}

std::size_t CFontRenderer::cachedGlyphCount() { return glyphCache().size(); }
std::uint64_t CFontRenderer::atlasBytes() { return atlasByteCounter(); }

// Glyph boxes point into atlas pages, so the cache, the atlas table and the byte count are reset
// together.
void CFontRenderer::clearCaches() {
    glyphCache().clear();
    atlasTable().clear();
    atlasByteCounter() = 0;
}

}  // namespace selvane
