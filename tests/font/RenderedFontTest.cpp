/*
 * Tests the reading of .rft rendered-font files. Each test builds a file from the game's TrueType
 * copy with makeRft, or from hand-made PNGs with writeRft, writes it into the game folder, and
 * loads it through CRenderedFont or CRenderedFontFile. The fixture switches the engine to Shift
 * JIS and clears the charset cache, then restores the earlier encoding on teardown. Glyphs read
 * back are compared cell by cell with what the source font draws directly. Throughout, setFont,
 * getGlyph, selectGlyph, makeRft and writeRft return false on success and true on failure.
 */
#include <gtest/gtest.h>

#include "FontTestSupport.h"
#include "files/TextEncoding.h"
#include "font/CFreeTypeFont.h"
#include "font/CRenderedFont.h"
#include "font/CRenderedFontFile.h"
#include "font/RftLayout.h"
#include "font/RftWriter.h"
#include "render/CPng.h"
#include "render/CSurface.h"

#include <cstring>

namespace selvane::test {

namespace {

// Copies the bytes into a std::string so a fixture can be damaged by indexing and then written
// with dir().write.
std::string bytesOf(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

void putInt32(std::string& bytes, std::size_t at, std::int32_t value) {
    // Writes the value little-endian at byte offset at, so -8 becomes F8 FF FF FF. The caller must
    // keep at + 4 within the string, because operator[] does not check.
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * i));
}

class RenderedFontTest : public ::testing::Test {
protected:
    // Saves the current encoding before changing it so the destructor can put it back. Clearing
    // the cache keeps entries from earlier tests out of this one.
    RenderedFontTest() : m_encoding(textEncoding()) {
        setTextEncoding(TextEncoding::ShiftJis);
        CRenderedFontFile::clearCharsetCache();
        // make and sourceCell both open the source by this copied name.
        game.copyFont(kIpaGothic, "gothic.ttf");
    }
    ~RenderedFontTest() override { setTextEncoding(m_encoding); }

    // A fixture .rft made from the game's IPA Gothic copy, as selvane-font
    // make-rft makes one.
    std::string make(RftVersion version, bool utf8, int size, std::vector<RftRange> codes) const {
        CFreeTypeFont source(game.factory());
        // This is EXPECT rather than ASSERT because a fatal assertion cannot return from a
        // function that returns a value.
        EXPECT_FALSE(source.setFont("gothic.ttf", 128, size, false, false));
        RftMakeOptions options;
        options.version = version;
        options.utf8 = utf8;
        options.codes = std::move(codes);
        std::vector<std::uint8_t> out;
        EXPECT_FALSE(makeRft(source, options, out));
        return bytesOf(out);
    }
    // The cell the source font draws for a code, for comparison.
    std::vector<std::vector<int>> sourceCell(std::uint16_t code, TextEncoding encoding, int size) const {
        CFreeTypeFont source(game.factory());
        // The source must read code in the same encoding as the file under test, or the cells
        // would be drawn for different characters.
        source.setEncoding(encoding);
        EXPECT_FALSE(source.setFont("gothic.ttf", 128, size, false, false));
        GlyphImage glyph;
        EXPECT_FALSE(source.getGlyph(code, glyph));
        return cellCoverage(glyph);
    }

    GameFolder game;

private:
    TextEncoding m_encoding;
};

}  // namespace

// An entry's position is 4 plus 8 bytes for each code that the version's ranges list ahead of it,
// and 0 marks a code with no entry. In the UTF-8 Rft3 case, 55168 + 8191 is 2048 less than 0xFFFF
// - 0x80, which is exactly the size of the 0xD800–0xDFFF block that holds no entries.
TEST(RftLayoutTest, EntriesLieWhereTheRangesPutThem) {
    const struct {
        RftVersion version;
        bool utf8;
        std::uint32_t code;
        std::uint32_t position;  // 0: no entry
    } cases[] = {
        {RftVersion::Rft1, false, 0x21, 4},
        {RftVersion::Rft1, false, 0x8141, 4 + 8 * (94 + 63 + 1)},
        {RftVersion::Rft0, false, 0x8141, 4 + 8 * (94 + 63)},
        {RftVersion::Rft0, false, 0x8140, 0},
        {RftVersion::Rft2, false, 0x20, 0},
        {RftVersion::Rft3, false, 0, 4},
        {RftVersion::Rft3, false, 0x8140, 4 + 8 * (1 + 94 + 63)},
        {RftVersion::Rft3, true, 0x3042, 4 + 8 * (1 + 94 + (0x3042 - 0x80))},
        {RftVersion::Rft3, true, 0xD800, 0},
        {RftVersion::Rft3, true, 0xFFFF, 4 + 8 * (1 + 94 + 55168 + 8191)},
    };
    for (const auto& c : cases) {
        const auto position = rftEntryPosition(rftRanges(c.version, c.utf8), c.code);
        // value_or(0) turns a missing entry into the table's 0. A real entry is never at 0 because
        // the first 4 bytes come before every entry.
        EXPECT_EQ(position.value_or(0), c.position) << std::hex << c.code;
    }
}

TEST_F(RenderedFontTest, EveryVersionWrittenByTheToolReadsBackAsTheSourceDrew) {
    const struct {
        RftVersion version;
        bool utf8;
        std::uint16_t a;  // あ in the file's codes
        int bytesPerPixel;
    } cases[] = {
        {RftVersion::Rft0, false, 0x82A0, 1},
        {RftVersion::Rft1, false, 0x82A0, 1},
        {RftVersion::Rft2, false, 0x82A0, 4},
        {RftVersion::Rft3, false, 0x82A0, 1},
        {RftVersion::Rft3, true, 0x3042, 1},
    };
    for (const auto& c : cases) {
        // The trace label is version * 10 + utf8, so the UTF-8 Rft3 case prints 31.
        SCOPED_TRACE(static_cast<int>(c.version) * 10 + c.utf8);
        // The cache is cleared inside the loop because the encoding changes between cases.
        CRenderedFontFile::clearCharsetCache();
        // The font is later asked for as "gothic" at size 24, which finds this gothic_24.rft.
        game.dir().write("gothic_24.rft", make(c.version, c.utf8, 24, {{'A', 'C'}, {c.a, c.a}}));
        const TextEncoding encoding = c.utf8 ? TextEncoding::Utf8 : TextEncoding::ShiftJis;
        // The engine encoding has to match the file's codes before the font is opened.
        setTextEncoding(encoding);
        CRenderedFont font(game.factory());
        ASSERT_FALSE(font.setFont("gothic", 128, 24, false, false));
        // Only Rft2 stores colour glyphs, which agrees with its 4 bytes per pixel in the table.
        EXPECT_EQ(font.isColour(), c.version == RftVersion::Rft2);
        for (std::uint16_t code : {std::uint16_t('A'), std::uint16_t('C'), c.a}) {
            GlyphImage glyph;
            ASSERT_FALSE(font.getGlyph(code, glyph)) << std::hex << code;
            EXPECT_EQ(glyph.bytesPerPixel, c.bytesPerPixel);
            EXPECT_EQ(glyph.offsetX, 0);
            EXPECT_EQ(cellCoverage(glyph), sourceCell(code, encoding, 24)) << std::hex << code;
        }
        GlyphImage missing;
        // 'Z' lies outside the file's ranges, so getGlyph reports failure.
        EXPECT_TRUE(font.getGlyph('Z', missing));
        // Only Rft3 carries the source's line metrics; the other versions report an underline size
        // of 0.
        if (c.version == RftVersion::Rft3) {
            CFreeTypeFont source(game.factory());
            ASSERT_FALSE(source.setFont("gothic.ttf", 128, 24, false, false));
            EXPECT_EQ(font.getUnderlinePosition(), source.getUnderlinePosition());
            EXPECT_EQ(font.getUnderlineSize(), source.getUnderlineSize());
            EXPECT_EQ(font.getStrikeoutPosition(), source.getStrikeoutPosition());
        } else {
            EXPECT_EQ(font.getUnderlineSize(), 0);
        }
    }
}

TEST_F(RenderedFontTest, SpacesWithoutImagesStillAdvance) {
    game.dir().write("gothic_25.rft", make(RftVersion::Rft0, false, 25, {{'A', 'A'}}));
    CRenderedFont font(game.factory());
    ASSERT_FALSE(font.setFont("gothic", 128, 25, false, false));
    const struct {
        std::uint16_t code;
        int advance;
    } cases[] = {{0x20, 13}, {0x8140, 25}, {0x3000, 25}};
    for (const auto& c : cases) {
        GlyphImage glyph;
        ASSERT_FALSE(font.getGlyph(c.code, glyph)) << std::hex << c.code;
        EXPECT_EQ(glyph.advance, c.advance);
        EXPECT_EQ(glyph.cellHeight, 25);
        EXPECT_EQ(glyph.bitmap, nullptr);
    }
    // No gothic_24.rft or nothing_25.rft exists here, so both loads fail.
    EXPECT_TRUE(font.setFont("gothic", 128, 24, false, false));
    EXPECT_TRUE(font.setFont("nothing", 128, 25, false, false));
}

TEST_F(RenderedFontTest, DamagedFilesAreRefusedWithoutReadingOutsideThem) {
    const std::string good = make(RftVersion::Rft1, false, 24, {{'A', 'B'}});
    const auto entryA = *rftEntryPosition(rftRanges(RftVersion::Rft1, false), 'A');
    const auto entryB = *rftEntryPosition(rftRanges(RftVersion::Rft1, false), 'B');
    std::int32_t offsetA = 0;
    // Reads the image offset stored in A's entry; the last case overwrites the start of A's image
    // there.
    std::memcpy(&offsetA, good.data() + entryA, 4);
    const struct {
        const char* what;
        std::function<void(std::string&)> damage;
        bool setFontFails;
    } cases[] = {
        {"wrong magic", [](std::string& b) { b[3] = '9'; }, true},
        {"cut in the directory", [&](std::string& b) { b.resize(entryA + 4); }, true},
        {"negative offset", [&](std::string& b) { putInt32(b, entryA, -8); }, true},
        {"negative size", [&](std::string& b) { putInt32(b, entryA + 4, -1); }, true},
        {"past the end", [&](std::string& b) { putInt32(b, entryA + 4, static_cast<std::int32_t>(b.size())); }, true},
        {"offset overflow", [&](std::string& b) { putInt32(b, entryA, 0x7FFFFFF0); }, true},
        {"image that is no image", [&](std::string& b) { std::memset(b.data() + offsetA, 'x', 16); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        c.damage(bytes);
        game.dir().write("bad_24.rft", bytes);
        CRenderedFont font(game.factory());
        EXPECT_EQ(font.setFont("bad", 128, 24, false, false), c.setFontFails);
        GlyphImage glyph;
        // 'A' is unreadable in every case, whether the whole file was refused or only the image
        // fails to decode.
        EXPECT_TRUE(font.getGlyph('A', glyph));
    }
    // A glyph that fails to decode fails alone.
    std::string bytes = good;
    // Only A's image is spoiled, so B must still decode from the same file.
    std::memset(bytes.data() + offsetA, 'x', 16);
    game.dir().write("half_24.rft", bytes);
    CRenderedFont font(game.factory());
    ASSERT_FALSE(font.setFont("half", 128, 24, false, false));
    GlyphImage glyph;
    EXPECT_TRUE(font.getGlyph('A', glyph));
    EXPECT_FALSE(font.getGlyph('B', glyph));
    (void)entryB;
}

TEST_F(RenderedFontTest, ImagesTooLargeForAGlyphAreRefused) {
    const auto png = [](int width, int height) {
        CSurface surface;
        // A one-plane surface, which the glyph test reads back as 1 byte per pixel.
        EXPECT_FALSE(surface.create(width, height, SurfaceFormatPlane, 0));
        surface.fill(0x80);
        std::vector<std::uint8_t> bytes;
        EXPECT_FALSE(CPng::save(surface, bytes, 1));
        return bytes;
    };
    std::vector<std::uint8_t> file;
    // A 1024-wide image is accepted, while 1100 wide and 1025 tall are both refused.
    ASSERT_FALSE(writeRft(RftVersion::Rft1, false, "", {{'A', png(1100, 4)}, {'B', png(4, 1025)}, {'C', png(1024, 24)}},
                          file));
    game.dir().write("wide_24.rft", bytesOf(file));
    CRenderedFont font(game.factory());
    ASSERT_FALSE(font.setFont("wide", 128, 24, false, false));
    GlyphImage glyph;
    EXPECT_TRUE(font.getGlyph('A', glyph));
    EXPECT_TRUE(font.getGlyph('B', glyph));
    ASSERT_FALSE(font.getGlyph('C', glyph));
    // The advance comes out as the image width, 1024.
    EXPECT_EQ(glyph.advance, 1024);
    EXPECT_EQ(glyph.bytesPerPixel, 1);
}

TEST_F(RenderedFontTest, AnRft3HeaderThatOverrunsTheFileIsNotRead) {
    std::string bytes = make(RftVersion::Rft3, true, 24, {{'A', 'A'}});
    // Sets the int32 at byte 8 to the largest value, so the file claims a header that runs far
    // past its end.
    putInt32(bytes, 4 + 4, 0x7FFFFFFF);
    game.dir().write("hdr_24.rft", bytes);
    CRenderedFont font(game.factory());
    EXPECT_TRUE(font.setFont("hdr", 128, 24, false, false));
}

TEST_F(RenderedFontTest, GlyphFileReadsAndSeeksStayInsideTheGlyph) {
    game.dir().write("seek_24.rft", make(RftVersion::Rft1, false, 24, {{'A', 'A'}}));
    CRenderedFontFile file(game.factory());
    // Opening the .rft by name reports failure. The glyph view comes from selectGlyph, which takes
    // the font name and a code.
    EXPECT_TRUE(file.open("seek_24.rft"));
    ASSERT_FALSE(file.selectGlyph("seek_24", 'A'));
    const std::int64_t size = file.getSize();
    ASSERT_GT(size, 8);
    std::string all(static_cast<std::size_t>(size) + 100, '\0');
    // A read asking for 100 bytes more than the glyph holds returns only the glyph's size.
    EXPECT_EQ(file.read(all.data(), all.size()), static_cast<std::size_t>(size));
    // Bytes 1 to 3 of a PNG signature spell "PNG", so the view starts at the image.
    EXPECT_EQ(all.substr(1, 3), "PNG");
    EXPECT_EQ(file.tell(), size);
    const struct {
        std::int64_t offset;
        int whence;
        int result;
        std::int64_t position;
    } seeks[] = {
        {0, SEEK_SET, 0, 0},         {size, SEEK_SET, 0, size},  {size + 1, SEEK_SET, -1, size},
        {-1, SEEK_SET, -1, size},    {-size, SEEK_END, 0, 0},    {1, SEEK_END, -1, 0},
        {-size - 1, SEEK_END, -1, 0}, {4, SEEK_CUR, 0, 4},       {-5, SEEK_CUR, -1, 4},
        {INT64_MAX, SEEK_CUR, -1, 4}, {INT64_MIN, SEEK_END, -1, 4},
    };
    for (const auto& s : seeks) {
        EXPECT_EQ(file.seek(s.offset, s.whence), s.result) << s.offset << " " << s.whence;
        EXPECT_EQ(file.tell(), s.position);
    }
    char byte = 0;
    ASSERT_EQ(file.read(&byte, 1), 1u);
    // The last seek left the position at 4, so the byte read is the image's fifth.
    EXPECT_EQ(byte, all[4]);
    // 'B' is not in this file, so selecting it fails and reads then yield nothing.
    EXPECT_TRUE(file.selectGlyph("seek_24", 'B'));
    EXPECT_EQ(file.read(&byte, 1), 0u);
}

}  // namespace selvane::test
