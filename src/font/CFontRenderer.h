#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "display/TRect.h"
#include "files/TextEncoding.h"

namespace selvane {

class CFileFactory;
class CFont;
class IGraphicsRenderer;
class ISurface;

// Style bits of the font renderer.
enum FontStyle : std::uint8_t {
    FontStyleBold = 1 << 0,
    FontStyleItalic = 1 << 1,
    FontStyleUnderline = 1 << 2,
    FontStyleStrikeout = 1 << 3,
    FontStyleShadow = 1 << 4,
    FontStyleOutline = 1 << 5,
};

// What text layers draw glyphs through. It keeps one layer's face, size and
// style, picks the first back-end that accepts the face, composes the styled
// glyph into 32-bit pixels once per distinct request in the whole process and
// hands it out as a rectangle of a shared 512×512 atlas page.
class CFontRenderer {
public:
    // A surface and the rectangle of it that holds one glyph. Empty (no
    // surface, all-zero rectangle) when there is nothing to draw. It keeps its
    // page alive.
    class CClippedSurface {
    public:
        CClippedSurface() = default;
        CClippedSurface(std::shared_ptr<ISurface> surface, const TRect<int>& rect)
            : m_surface(std::move(surface)), m_rect(rect) {}
        virtual ~CClippedSurface() = default;
        CClippedSurface(const CClippedSurface&) = default;
        CClippedSurface& operator=(const CClippedSurface&) = default;

        const std::shared_ptr<ISurface>& getSurface() const { return m_surface; }
        const TRect<int>& getRect() const { return m_rect; }
        bool empty() const { return !m_surface; }

    private:
        std::shared_ptr<ISurface> m_surface;
        TRect<int> m_rect;
    };

    // Shelf packing on pages of one size bucket, with 1 pixel between glyphs.
    class CAtlas {
    public:
        explicit CAtlas(std::shared_ptr<IGraphicsRenderer> renderer, int pageWidth = 512, int pageHeight = 512);
        virtual ~CAtlas();
        // A cleared w × h rectangle; empty when no surface can be made. A box
        // larger than a page gets a surface of its own.
        CClippedSurface allocate(int width, int height);

    private:
        std::shared_ptr<ISurface> newSurface(int width, int height);

        std::shared_ptr<IGraphicsRenderer> m_renderer;
        int m_pageWidth;
        int m_pageHeight;
        std::shared_ptr<ISurface> m_page;
        int m_x = 0;
        int m_y = 0;
        int m_shelfHeight = 0;
    };

    // The back-ends are offered a face in this order. Without a graphics
    // renderer atlas pages are memory surfaces.
    CFontRenderer(std::vector<std::shared_ptr<CFont>> backEnds, std::shared_ptr<IGraphicsRenderer> renderer);
    // The standard three: the game's font files, rendered font files, installed families.
    CFontRenderer(std::shared_ptr<CFileFactory> factory, std::shared_ptr<IGraphicsRenderer> renderer);
    virtual ~CFontRenderer();

    // True on failure. Sets bits 0-3 of the style, keeps shadow and outline.
    // When no back-end takes the face, no glyph is drawn until one does.
    bool setFont(const std::string& face, int size, bool bold, bool italic, bool underline, bool strikeout);
    void setShadowOutline(bool shadow, bool outline);
    std::string getFaceName() const { return m_face; }
    int getSize() const { return m_size; }
    std::uint8_t getStyle() const { return m_style; }
    TextEncoding getEncoding() const { return m_encoding; }
    // A layer may read its text in another encoding than the process's.
    void setEncoding(TextEncoding encoding) { m_encoding = encoding; }
    const std::shared_ptr<CFont>& getCurrentFont() const { return m_current; }

    // The character code of the character that begins `text`, by the
    // renderer's encoding; 0 for empty text. A lead byte at the very end
    // reads as if a terminating zero followed it.
    std::uint16_t decodeChar(std::string_view text) const;

    // The styled glyph of `code` in colours 0xRRGGBB; empty for code 0, no
    // face, or a character the back-end cannot produce (not cached, so it is
    // tried again next time).
    CClippedSurface getGlyph(std::uint16_t code, std::uint32_t textColour, std::uint32_t shadowColour,
                             std::uint32_t outlineColour);

    // The process-wide cache: number of glyphs, bytes of all atlas pages ever
    // made, and forgetting everything (tests and benchmarks).
    static std::size_t cachedGlyphCount();
    static std::uint64_t atlasBytes();
    static void clearCaches();

private:
    std::vector<std::shared_ptr<CFont>> m_backEnds;
    std::shared_ptr<IGraphicsRenderer> m_renderer;
    std::shared_ptr<CFont> m_current;
    TextEncoding m_encoding;
    std::string m_face;
    std::uint8_t m_size = 0;
    std::uint8_t m_style = 0;
};

}  // namespace selvane
