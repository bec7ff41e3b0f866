/*
 * Tests saving the font renderer's glyph cache as page images plus an index file, and restoring it
 * from them. The fixture switches the process-wide text encoding to UTF-8, clears the renderer's
 * static caches and copies DejaVu Sans into a temporary game folder; it undoes the encoding and
 * the caches afterwards. One test draws, saves, clears and restores, then checks that a back-end
 * drawing nothing still yields identical rectangles and pixels. The other test damages the index
 * or a page in many ways and expects every restore to fail and leave the cache empty.
 */
#include <gtest/gtest.h>

#include "FontTestSupport.h"
#include "files/TextEncoding.h"
#include "font/CFont.h"
#include "font/CFontRenderer.h"
#include "font/FontCacheFile.h"
#include "render/ISurface.h"

#include <cmath>
#include <cstring>
#include <functional>

namespace selvane::test {

namespace {

// The pixels of a glyph's rectangle, row by row.
std::vector<std::uint8_t> pixelsOf(const CFontRenderer::CClippedSurface& glyph) {
    std::vector<std::uint8_t> pixels;
    const TRect<int>& rect = glyph.getRect();
    for (int y = 0; y < rect.height(); ++y) {
        // Pixels are 4 bytes, so each row starts at left × 4 within the rectangle's line and spans
        // width × 4 bytes.
        const std::uint8_t* row = glyph.getSurface()->getLine(rect.top() + y) + rect.left() * 4;
        pixels.insert(pixels.end(), row, row + rect.width() * 4);
    }
    return pixels;
}

// Accepts every face and keeps only its size, but refuses every glyph while counting the requests.
// Any glyph that comes back must therefore have come from a cache.
class BlankFont : public CFont {
public:
    bool setFont(const std::string&, int, int size, bool, bool) override {
        m_size = static_cast<std::uint8_t>(size);
        return false;
    }
    bool getGlyph(std::uint16_t, GlyphImage&) override {
        ++calls;
        return true;
    }
    int calls = 0;
};

class FontCacheFileTest : public ::testing::Test {
protected:
    // The encoding is saved so the destructor can put it back. The glyph caches are static and
    // shared by every renderer, so they are cleared at both ends of each test.
    FontCacheFileTest() : m_encoding(textEncoding()) {
        setTextEncoding(TextEncoding::Utf8);
        CFontRenderer::clearCaches();
        game.copyFont(kDejaVuSans, "sans.ttf");
    }
    ~FontCacheFileTest() override {
        CFontRenderer::clearCaches();
        setTextEncoding(m_encoding);
    }
    // Glyphs of two sizes (two pages) with every style, as layers would ask.
    std::vector<std::pair<CFontRenderer::CClippedSurface, std::vector<std::uint8_t>>> drawSome() {
        CFontRenderer renderer(game.factory(), nullptr);
        std::vector<std::pair<CFontRenderer::CClippedSurface, std::vector<std::uint8_t>>> drawn;
        for (int size : {12, 30}) {
            // The flags are bold, italic, underline and strike-out, so bold and underline are on
            // here. With shadow and outline also set, every style part is exercised. The pixels
            // are copied at once so the later comparison does not read pages that may have
            // changed.
            EXPECT_FALSE(renderer.setFont("sans.ttf", size, true, false, true, false));
            renderer.setShadowOutline(true, true);
            for (char c : std::string("Ag ")) {
                auto glyph = renderer.getGlyph(static_cast<std::uint16_t>(c), 0xFFFFFF, 0x102030, 0x405060);
                drawn.emplace_back(glyph, pixelsOf(glyph));
            }
        }
        return drawn;
    }
    GameFolder game;

private:
    TextEncoding m_encoding;
};

}  // namespace

TEST_F(FontCacheFileTest, ARestoredCacheGivesTheSameGlyphsWithoutDrawingAgain) {
    const auto drawn = drawSome();
    // saveFontCache takes a folder path ending in a slash and returns false on success. The two
    // sizes fill exactly pages 0 and 1.
    ASSERT_FALSE(saveFontCache((game.dir().path() / "_font_cache").string() + "/"));
    EXPECT_TRUE(game.dir().exists("_font_cache/0.png"));
    EXPECT_TRUE(game.dir().exists("_font_cache/1.png"));
    EXPECT_FALSE(game.dir().exists("_font_cache/2.png"));
    CFontRenderer::clearCaches();

    // The restore path is relative to the game folder and is read through the factory.
    ASSERT_FALSE(restoreFontCache("_font_cache/", *game.factory()));
    EXPECT_EQ(CFontRenderer::cachedGlyphCount(), drawn.size());
    // A back-end that takes the face but draws nothing: every glyph must
    // come from the restored pages.
    auto blank = std::make_shared<BlankFont>();
    // Only the blank back-end is present, so any cache miss would reach it and come back empty.
    CFontRenderer renderer({blank}, nullptr);
    std::size_t i = 0;
    for (int size : {12, 30}) {
        ASSERT_FALSE(renderer.setFont("sans.ttf", size, true, false, true, false));
        renderer.setShadowOutline(true, true);
        for (char c : std::string("Ag ")) {
            const auto glyph = renderer.getGlyph(static_cast<std::uint16_t>(c), 0xFFFFFF, 0x102030, 0x405060);
            ASSERT_FALSE(glyph.empty()) << c;
            EXPECT_EQ(glyph.getRect(), drawn[i].first.getRect()) << c;
            EXPECT_EQ(pixelsOf(glyph), drawn[i].second) << c;
            ++i;
        }
    }
    EXPECT_EQ(blank->calls, 0);
    // Zero means the lookups allocated no atlas page; the restored pages are not counted by
    // atlasBytes.
    EXPECT_EQ(CFontRenderer::atlasBytes(), 0u);
}

TEST_F(FontCacheFileTest, ADamagedIndexIsDroppedWhole) {
    drawSome();
    ASSERT_FALSE(saveFontCache((game.dir().path() / "cache").string() + "/"));
    const std::string good = game.dir().read("cache/index.dat");
    // The first entry: count, face length and "sans.ttf", three colours, the
    // word, then the page number and the four edges.
    const std::size_t page = 4 + 4 + 8 + 16, left = page + 4, right = left + 8;
    const auto putFloat = [](std::string& bytes, std::size_t at, float value) {
        std::memcpy(bytes.data() + at, &value, 4);
    };
    const struct {
        const char* what;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"cut short", [](std::string& b) { b.resize(b.size() - 3); }},
        {"count beyond the entries", [](std::string& b) { b[0] = static_cast<char>(b[0] + 1); }},
        {"huge count", [](std::string& b) { std::memset(b.data(), 0xFF, 4); }},
        {"face longer than the file", [](std::string& b) { std::memset(b.data() + 4, 0x7F, 4); }},
        {"page that was never saved", [&](std::string& b) { b[page] = 9; }},
        {"rectangle past the page", [&](std::string& b) { putFloat(b, right, 512.0f); }},
        {"negative edge", [&](std::string& b) { putFloat(b, left, -3.0f); }},
        {"edge that is not a number", [&](std::string& b) { putFloat(b, left, std::nanf("")); }},
        {"edge between pixels", [&](std::string& b) { putFloat(b, left, 0.5f); }},
        {"right before left", [&](std::string& b) { putFloat(b, left, 100.0f); putFloat(b, right, 10.0f); }},
    };
    // Each case starts from the good bytes, so only one fault is present at a time. Restore must
    // return true and keep no entries at all, not only the entries before the fault.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        c.damage(bytes);
        game.dir().write("cache/index.dat", bytes);
        CFontRenderer::clearCaches();
        EXPECT_TRUE(restoreFontCache("cache/", *game.factory()));
        EXPECT_EQ(CFontRenderer::cachedGlyphCount(), 0u);
    }
    // Writing the good index back shows that the faults, and not something else in the folder,
    // made the earlier restores fail.
    game.dir().write("cache/index.dat", good);
    EXPECT_FALSE(restoreFontCache("cache/", *game.factory()));
    // A page that is not a 32-bit image with alpha cannot hold glyphs.
    game.dir().write("cache/0.png", "not a png");
    CFontRenderer::clearCaches();
    EXPECT_TRUE(restoreFontCache("cache/", *game.factory()));
    EXPECT_EQ(CFontRenderer::cachedGlyphCount(), 0u);
}

}  // namespace selvane::test
