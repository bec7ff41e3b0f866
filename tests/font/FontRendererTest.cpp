/*
 * Tests CFontRenderer, which takes glyph images from back-ends, draws them with shadow, outline,
 * underline and strike-out into shared atlas pages, and caches the result. A fake back-end
 * supplies one tiny glyph with settable line metrics, so exact pixels can be checked against the
 * integer blend. The fixture sets Shift_JIS and clears the static caches that every renderer
 * shares. Further tests cover the atlas's shelf packing, per-encoding character decoding, and real
 * faces taken from files, pack archives, rendered font files and system names.
 */
#include <gtest/gtest.h>

#include "FontTestSupport.h"
#include "files/CPackFile.h"
#include "files/MainPackPath.h"
#include "files/PackWriter.h"
#include "files/TextEncoding.h"
#include "font/CFont.h"
#include "font/CFontRenderer.h"
#include "font/CFreeTypeFont.h"
#include "font/RftWriter.h"
#include "font/SystemFontNames.h"
#include "render/ISurface.h"

#include <array>

namespace selvane::test {

namespace {

// A back-end with one hand-made glyph for every code, and settable metrics.
class FakeFont : public CFont {
public:
    explicit FakeFont(std::string face) : m_face(std::move(face)) {}
    // Only the face given to the constructor is taken, with false meaning success; any other face
    // is refused with true.
    bool setFont(const std::string& face, int, int size, bool, bool) override {
        if (face != m_face) return true;
        m_size = static_cast<std::uint8_t>(size);
        return false;
    }
    bool getGlyph(std::uint16_t code, GlyphImage& glyph) override {
        ++calls;
        // 'X' is refused, which the renderer must not cache. 'e' comes back with no bitmap and
        // zero size, giving a glyph with no ink. Every other code gets a copy of image pointing
        // into pixels.
        if (code == 'X') return true;
        glyph = image;
        glyph.bitmap = code == 'e' ? nullptr : pixels.data();
        if (!glyph.bitmap) glyph.width = glyph.height = glyph.bytesPerPixel = 0;
        return false;
    }
    // Sets the base class's line metrics, which the renderer uses to place underline and
    // strike-out rows.
    void setLines(int underlinePosition, int underlineSize, int strikeoutPosition, int strikeoutSize) {
        m_underlinePosition = underlinePosition;
        m_underlineSize = underlineSize;
        m_strikeoutPosition = strikeoutPosition;
        m_strikeoutSize = strikeoutSize;
    }

    GlyphImage image;
    // Every returned bitmap points here, so all glyphs share this one buffer; the fixture sets
    // only its first byte.
    std::array<std::uint8_t, 64> pixels{};
    int calls = 0;

private:
    std::string m_face;
};

// One pixel of a 32-bit surface in memory order: blue, green, red, alpha.
struct Pixel {
    int b, g, r, a;
    bool operator==(const Pixel&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Pixel& p) {
    return out << "(B" << p.b << " G" << p.g << " R" << p.r << " A" << p.a << ")";
}

// Reads the pixel at (x, y) relative to the glyph's rectangle inside its atlas surface.
Pixel pixelOf(const CFontRenderer::CClippedSurface& glyph, int x, int y) {
    const std::uint8_t* p = glyph.getSurface()->getLine(glyph.getRect().top() + y) + (glyph.getRect().left() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

class FontRendererTest : public ::testing::Test {
protected:
    FontRendererTest() : m_encoding(textEncoding()) {
        setTextEncoding(TextEncoding::ShiftJis);
        CFontRenderer::clearCaches();
        fake = std::make_shared<FakeFont>("fake");
        // One fully covered pixel at (1, 1) of a 3 × 3 cell.
        fake->image = GlyphImage{nullptr, 3, 3, 1, 1, 1, 1, 1, 1};
        fake->pixels[0] = 255;
    }
    ~FontRendererTest() override {
        CFontRenderer::clearCaches();
        setTextEncoding(m_encoding);
    }
    // Size 24 with no bold, italic or lines. The renderer is returned by value, while the glyph
    // cache it fills stays static.
    CFontRenderer renderer(bool shadow, bool outline) {
        CFontRenderer r({fake}, nullptr);
        EXPECT_FALSE(r.setFont("fake", 24, false, false, false, false));
        r.setShadowOutline(shadow, outline);
        return r;
    }

    std::shared_ptr<FakeFont> fake;

private:
    TextEncoding m_encoding;
};

// Colours are 0xRRGGBB. getGlyph takes them as text, shadow and outline, in that order.
constexpr std::uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

}  // namespace

TEST_F(FontRendererTest, ShadowAndGlyphFollowTheIntegerBlend) {
    auto r = renderer(true, false);
    const auto glyph = r.getGlyph('a', kRed, kBlue, kGreen);
    ASSERT_FALSE(glyph.empty());
    // The shadow is the glyph moved one pixel down and to the right, so the 3 × 3 cell grows to 4
    // × 4.
    EXPECT_EQ(glyph.getRect().width(), 4);
    EXPECT_EQ(glyph.getRect().height(), 4);
    // The glyph over a clear pixel: 255 × 255 / 256 keeps colours at 254.
    EXPECT_EQ(pixelOf(glyph, 1, 1), (Pixel{0, 0, 254, 255}));
    // At (2, 2) the shadow keeps its full colour because no glyph ink lies over it.
    EXPECT_EQ(pixelOf(glyph, 2, 2), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixelOf(glyph, 0, 0), (Pixel{0, 0, 0, 0}));
}

TEST_F(FontRendererTest, OutlineAndShadowTogetherFollowTheIntegerBlend) {
    // A 1 × 1 glyph at (0, 0): the outline rings it to 3 × 3, and the shadow, one pixel further
    // out, makes the box 4 × 4.
    fake->image = GlyphImage{nullptr, 1, 1, 0, 0, 1, 1, 1, 1};
    auto r = renderer(true, true);
    const auto glyph = r.getGlyph('a', kRed, kBlue, kGreen);
    ASSERT_FALSE(glyph.empty());
    EXPECT_EQ(glyph.getRect().width(), 4);
    EXPECT_EQ(glyph.getRect().height(), 4);
    const struct {
        int x, y;
        Pixel pixel;
    } cases[] = {
        {1, 1, {0, 0, 254, 255}},    // glyph at (ox + 1, oy + 1) over the outline
        {0, 0, {0, 254, 0, 255}},    // outline covers (ox, oy)...
        {2, 2, {0, 254, 0, 255}},    // ...to (ox + w + 1, oy + h + 1)
        {3, 3, {253, 0, 0, 254}},    // shadow at (ox + 3, oy + 3), an empty outline blended over it
        {3, 0, {0, 0, 0, 0}},        // nothing: alpha 0 leaves the colour alone
    };
    for (const auto& c : cases) EXPECT_EQ(pixelOf(glyph, c.x, c.y), c.pixel) << c.x << "," << c.y;
}

TEST_F(FontRendererTest, UnderlineRowsOfShadowOutlineAndTextLieWhereTheyBelong) {
    fake->image = GlyphImage{nullptr, 4, 10, 0, 0, 0, 0, 0, 0};
    fake->setLines(2, 2, 0, 0);
    CFontRenderer r({fake}, nullptr);
    ASSERT_FALSE(r.setFont("fake", 24, false, false, true, false));
    r.setShadowOutline(true, true);
    const auto glyph = r.getGlyph('e', kRed, kBlue, kGreen);
    ASSERT_FALSE(glyph.empty());
    // The 10 cell rows gain one outline row above and below and one shadow row, giving 13.
    ASSERT_EQ(glyph.getRect().height(), 13);
    const Pixel none{0, 0, 0, 0}, text{0, 0, 255, 255}, outline{0, 254, 0, 255}, shadow{253, 0, 0, 254};
    // The underline at 2 with size 2 lands on rows 3 and 4 after the one-pixel outline shift. The
    // outline takes rows 2 and 5, and the shadow, one row lower, shows only at row 6.
    const Pixel expected[] = {none, none, outline, text, text, outline, shadow, none, none, none, none, none, none};
    for (int y = 0; y < 13; ++y)
        for (int x : {0, 6}) EXPECT_EQ(pixelOf(glyph, x, y), expected[y]) << "row " << y << " column " << x;
}

TEST_F(FontRendererTest, LinesFromArbitraryMetricsAreClippedToTheBox) {
    const struct {
        int position, size;
        int firstRow, lastRow;  // drawn text rows; first > last: none
    } cases[] = {{-5, 7, 0, 1}, {-5, 1000000000, 0, 2}, {2, 1000000000, 2, 2}, {7, 2, 1, 0}, {-2000000000, 3, 1, 0}};
    for (const auto& c : cases) {
        // Every case asks for the same glyph, so the cache is cleared to make it be drawn again
        // with the new metrics.
        CFontRenderer::clearCaches();
        fake->setLines(c.position, c.size, c.position, c.size);
        CFontRenderer r({fake}, nullptr);
        ASSERT_FALSE(r.setFont("fake", 24, false, false, true, true));
        const auto glyph = r.getGlyph('e', kRed, kBlue, kGreen);
        // No outline or shadow is set, so the box is just the fake's 3-row cell.
        ASSERT_EQ(glyph.getRect().height(), 3);
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(pixelOf(glyph, 2, y).a, y >= c.firstRow && y <= c.lastRow ? 255 : 0)
                << c.position << "+" << c.size << " row " << y;
    }
}

TEST_F(FontRendererTest, IdenticalRequestsShareOneRectangleAndAnyColourMakesANewOne) {
    // Two renderers with the same settings share the static cache. The second request finds the
    // first renderer's glyph, so the back-end is called only once.
    auto first = renderer(false, false), second = renderer(false, false);
    const auto a = first.getGlyph('a', kRed, kBlue, kGreen);
    const auto b = second.getGlyph('a', kRed, kBlue, kGreen);
    EXPECT_EQ(a.getSurface(), b.getSurface());
    EXPECT_EQ(a.getRect(), b.getRect());
    EXPECT_EQ(fake->calls, 1);
    // Changing any one of the three colours makes a new entry in a new rectangle. Three changes
    // plus the first glyph give four entries.
    for (auto colours : {std::array{kGreen, kBlue, kGreen}, std::array{kRed, kRed, kGreen},
                         std::array{kRed, kBlue, kRed}}) {
        const auto other = first.getGlyph('a', colours[0], colours[1], colours[2]);
        EXPECT_FALSE(other.getRect() == a.getRect());
    }
    EXPECT_EQ(CFontRenderer::cachedGlyphCount(), 4u);
}

TEST_F(FontRendererTest, SizesShareAnAtlasPerEightPixels) {
    CFontRenderer r({fake}, nullptr);
    const auto at = [&](int size) {
        EXPECT_FALSE(r.setFont("fake", size, false, false, false, false));
        return r.getGlyph('a', kRed, 0, 0).getSurface();
    };
    // Sizes 8 and 15 fall in the same eight-pixel band and share a page, while 16 opens the next
    // band. Each page is 512 × 512 at 4 bytes per pixel.
    const auto size8 = at(8), size15 = at(15), size16 = at(16);
    EXPECT_EQ(size8, size15);
    EXPECT_NE(size8, size16);
    EXPECT_EQ(CFontRenderer::atlasBytes(), 2u * 512 * 512 * 4);
}

TEST_F(FontRendererTest, CodeZeroAndRefusedCharactersGiveNothingAndAreNotCached) {
    auto r = renderer(false, false);
    // Code 0 is answered without asking the back-end.
    EXPECT_TRUE(r.getGlyph(0, kRed, 0, 0).empty());
    EXPECT_EQ(fake->calls, 0);
    const auto refused = r.getGlyph('X', kRed, 0, 0);
    EXPECT_TRUE(refused.empty());
    // A refused glyph gives an empty rectangle. Asking again reaches the back-end a second time
    // because nothing was cached.
    EXPECT_EQ(refused.getRect(), TRect<int>());
    r.getGlyph('X', kRed, 0, 0);
    EXPECT_EQ(fake->calls, 2);
    EXPECT_EQ(CFontRenderer::cachedGlyphCount(), 0u);
}

TEST_F(FontRendererTest, AFaceNoBackEndTakesDropsTheOldBackEnd) {
    auto r = renderer(false, false);
    EXPECT_FALSE(r.getGlyph('a', kRed, 0, 0).empty());
    // Returns true because no back-end takes the face. The name and style are still stored and the
    // old back-end is dropped, so the next glyph is empty; the 'a' drawn earlier stays cached.
    EXPECT_TRUE(r.setFont("unknown", 24, true, false, false, false));
    EXPECT_EQ(r.getFaceName(), "unknown");
    EXPECT_EQ(r.getStyle(), FontStyleBold);
    EXPECT_TRUE(r.getGlyph('b', kRed, 0, 0).empty());
    EXPECT_EQ(CFontRenderer::cachedGlyphCount(), 1u);
}

TEST_F(FontRendererTest, StyleBitsFollowSetFontAndShadowOutline) {
    CFontRenderer r({fake}, nullptr);
    r.setShadowOutline(true, true);
    ASSERT_FALSE(r.setFont("fake", 20, true, true, true, true));
    // With every option on, the style is 0x3F. Shadow and outline set before setFont still count,
    // and a later setShadowOutline changes the style at once.
    EXPECT_EQ(r.getStyle(), 0x3F);
    ASSERT_FALSE(r.setFont("fake", 20, false, true, false, false));
    EXPECT_EQ(r.getStyle(), FontStyleItalic | FontStyleShadow | FontStyleOutline);
    r.setShadowOutline(false, true);
    EXPECT_EQ(r.getStyle(), FontStyleItalic | FontStyleOutline);
}

TEST_F(FontRendererTest, SpacesReserveRoomWithoutInkUnlessALineIsDrawn) {
    auto r = renderer(true, true);
    // Each space code gives a box 6 pixels wide (3 plus outline and shadow) with no ink, even
    // though the fake back-end would hand over its inked image.
    for (std::uint16_t space : {0x20, 0x3000, 0x8140}) {
        const auto glyph = r.getGlyph(space, kRed, kBlue, kGreen);
        ASSERT_FALSE(glyph.empty());
        EXPECT_EQ(glyph.getRect().width(), 6);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) EXPECT_EQ(pixelOf(glyph, x, y).a, 0);
    }
    fake->setLines(1, 1, 0, 0);
    ASSERT_FALSE(r.setFont("fake", 24, false, false, true, false));
    // An underline at row 1 with size 1 makes the space show text colour at row 2, after the
    // outline shift.
    EXPECT_EQ(pixelOf(r.getGlyph(0x20, kRed, kBlue, kGreen), 0, 2), (Pixel{0, 0, 255, 255}));
}

TEST_F(FontRendererTest, DecodeCharReadsOneCharacterByTheEncoding) {
    const struct {
        TextEncoding encoding;
        std::string text;
        std::uint16_t code;
    } cases[] = {
        {TextEncoding::ShiftJis, "\x82\xA0x", 0x82A0}, {TextEncoding::ShiftJis, "A\x82", 0x41},
        {TextEncoding::ShiftJis, "\xB1", 0xB1},        {TextEncoding::ShiftJis, "\xE0\x40", 0xE040},
        {TextEncoding::ShiftJis, "\x82", 0x8200},      {TextEncoding::ShiftJis, "", 0},
        {TextEncoding::EucJp, "\xA4\xA2", 0xA4A2},     {TextEncoding::EucJp, "\x8E\xB1", 0x8EB1},
        {TextEncoding::EucJp, "\xA4", 0xA400},         {TextEncoding::Utf8, "あい", 0x3042},
        {TextEncoding::Utf8, "A", 0x41},               {TextEncoding::Utf8, "\xE3\x81", 0xFFFD},
        {TextEncoding::Utf8, "\xF0\x9F\x98\x80", 0xD83D},
    };
    // decodeChar follows the process-wide encoding, so each case sets it before building a
    // renderer. The table expects a lone lead byte to give lead × 0x100, a cut UTF-8 sequence to
    // give 0xFFFD, and a four-byte UTF-8 sequence to give a single 16-bit unit.
    for (const auto& c : cases) {
        setTextEncoding(c.encoding);
        CFontRenderer r({fake}, nullptr);
        EXPECT_EQ(r.decodeChar(c.text), c.code) << c.text;
    }
}

TEST(FontAtlasTest, ShelvesFillAPageThenANewPageStartsAndOldGlyphsKeepTheirs) {
    CFontRenderer::clearCaches();
    CFontRenderer::CAtlas atlas(nullptr);
    const auto a = atlas.allocate(300, 200);
    const auto b = atlas.allocate(300, 200);  // does not fit beside a: next shelf
    const auto c = atlas.allocate(100, 50);   // beside b
    const auto d = atlas.allocate(300, 200);  // below b's shelf there is no room: new page
    EXPECT_EQ(a.getRect(), TRect<int>(0, 0, 300, 200));
    // Boxes are spaced by one pixel: b's shelf starts at 200 + 1 and c at 300 + 1.
    EXPECT_EQ(b.getRect(), TRect<int>(0, 201, 300, 200));
    EXPECT_EQ(c.getRect(), TRect<int>(301, 201, 100, 50));
    // b's shelf ends at row 400, and 402 + 200 passes 512, so d opens a second page.
    EXPECT_EQ(d.getRect(), TRect<int>(0, 0, 300, 200));
    EXPECT_EQ(a.getSurface(), c.getSurface());
    EXPECT_NE(a.getSurface(), d.getSurface());
    EXPECT_EQ(a.getSurface()->getWidth(), 512);
    // A box larger than a page gets a surface of its own.
    const auto huge = atlas.allocate(600, 20);
    // A box wider than 512 gets its own surface of exactly its size and leaves the pages
    // untouched.
    EXPECT_EQ(huge.getSurface()->getWidth(), 600);
    EXPECT_EQ(huge.getRect(), TRect<int>(0, 0, 600, 20));
    const auto e = atlas.allocate(10, 10);
    EXPECT_EQ(e.getSurface(), d.getSurface());
    // Only the newest page takes new boxes: e would fit beside a on the first page, yet it goes
    // beside d.
    EXPECT_EQ(e.getRect(), TRect<int>(301, 0, 10, 10));
    // The oversize surface is counted too: two pages plus 600 × 20 × 4 bytes.
    EXPECT_EQ(CFontRenderer::atlasBytes(), 2u * 512 * 512 * 4 + 600u * 20 * 4);
    CFontRenderer::clearCaches();
}

// Every way a game names a face yields real glyphs through the standard
// back-ends.
TEST(FontRendererFacesTest, EveryKindOfFaceGivesGlyphs) {
    // Prepares three sources for one glyph: a font file in the folder, a rendered font file
    // holding only 0x3042 at 24 px, and a font file found only inside a pack archive. Each face
    // name, including system family names, must then draw it.
    const TextEncoding previous = textEncoding();
    setTextEncoding(TextEncoding::Utf8);
    resetSystemFontNames();
    CFontRenderer::clearCaches();
    GameFolder game;
    game.copyFont(kIpaGothic, "gothic.ttf");
    {
        CFreeTypeFont source(game.factory());
        ASSERT_FALSE(source.setFont("gothic.ttf", 128, 24, false, false));
        RftMakeOptions options;
        options.version = RftVersion::Rft3;
        options.utf8 = true;
        // The single code is 0x3042, the same value decodeChar gives for あ under UTF-8.
        options.codes = {{0x3042, 0x3042}};
        std::vector<std::uint8_t> rft;
        ASSERT_FALSE(makeRft(source, options, rft));
        game.dir().write("prerendered_24.rft", std::string(rft.begin(), rft.end()));
    }
    // A font file that only a pack archive holds.
    const std::string archive = (game.dir().path() / "root.pfs").string();
    FILE* out = std::fopen(archive.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::string error;
    ASSERT_FALSE(writePackArchive(out, 6, {{"packed.ttf", readFile(kIpaGothic), ""}}, 0, error)) << error;
    std::fclose(out);
    const std::string previousPack = mainPackPath();
    // The archive is made the main pack so that packed.ttf can be found through it.
    setMainPackPath(archive);

    CFontRenderer r(game.factory(), nullptr);
    // The last two names are the same full-width family name, without and with a leading '@'.
    for (const char* face : {"gothic.ttf", "packed.ttf", "prerendered", "IPAGothic", "ＭＳ ゴシック", "@ＭＳ ゴシック"}) {
        ASSERT_FALSE(r.setFont(face, 24, false, false, false, false)) << face;
        r.setShadowOutline(true, true);
        const auto glyph = r.getGlyph(r.decodeChar("あ"), 0xFFFFFF, 0, 0x000080);
        ASSERT_FALSE(glyph.empty()) << face;
        // Every source must give the same 27-pixel width, so they all agree on the advance.
        EXPECT_EQ(glyph.getRect().width(), 27) << face;
        int opaque = 0;
        for (int y = 0; y < glyph.getRect().height(); ++y)
            for (int x = 0; x < glyph.getRect().width(); ++x) opaque += pixelOf(glyph, x, y).a == 255;
        // Counting alpha 255 includes outline pixels, so more than 40 shows a drawn shape rather
        // than an empty box.
        EXPECT_GT(opaque, 40) << face;
    }
    // The static renderer and pack caches, the main pack path and the encoding are put back for
    // later tests.
    CFontRenderer::clearCaches();
    CPackFile::clearCaches();
    setMainPackPath(previousPack);
    setTextEncoding(previous);
}

}  // namespace selvane::test
