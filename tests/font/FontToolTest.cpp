#include <gtest/gtest.h>

#include "FontTestSupport.h"
#include "files/TextEncoding.h"
#include "font/CRenderedFont.h"
#include "font/CRenderedFontFile.h"

#include <cstdlib>

#ifdef SELVANE_FONT_TOOL

namespace selvane::test {

namespace {

int runTool(const std::string& arguments) {
    return std::system((std::string(SELVANE_FONT_TOOL) + " " + arguments + " >/dev/null 2>&1").c_str());
}

}  // namespace

// What a game maker does: render an installed family and a font file into
// rendered font files, ship them, and name the face in the game.
TEST(FontToolTest, RenderedFontFilesMadeByTheToolAreReadByTheEngine) {
    const TextEncoding previous = textEncoding();
    GameFolder game;
    const std::string out = game.dir().str();
    ASSERT_EQ(runTool("make-rft --font=IPAGothic --size=20 --version=1 --ranges=41-43,82A0-82A2 --output=" + out +
                      "/gothic_20.rft"),
              0);
    ASSERT_EQ(runTool(std::string("make-rft --font=") + kDejaVuSans +
                      " --size=16 --version=3 --utf8 --ranges=41-41,3042-3042 --output=" + out + "/sans_16.rft"),
              0);
    EXPECT_NE(runTool("make-rft --font=NoSuchFamily --size=20 --output=" + out + "/none_20.rft"), 0);
    EXPECT_NE(runTool("make-rft --font=IPAGothic --size=20 --ranges=zz --output=" + out + "/x.rft"), 0);

    const struct {
        TextEncoding encoding;
        const char* face;
        int size;
        std::uint16_t present, absent;
    } cases[] = {
        {TextEncoding::ShiftJis, "gothic", 20, 0x82A0, 0x44},
        // DejaVu has no あ: the code is left out of the file.
        {TextEncoding::Utf8, "sans", 16, 0x41, 0x3042},
    };
    for (const auto& c : cases) {
        setTextEncoding(c.encoding);
        CRenderedFontFile::clearCharsetCache();
        CRenderedFont font(game.factory());
        ASSERT_FALSE(font.setFont(c.face, 128, c.size, false, false)) << c.face;
        GlyphImage glyph;
        ASSERT_FALSE(font.getGlyph(c.present, glyph)) << c.face;
        EXPECT_EQ(glyph.cellHeight, c.size);
        EXPECT_GT(inkOf(glyph), 0);
        EXPECT_TRUE(font.getGlyph(c.absent, glyph)) << c.face;
    }
    setTextEncoding(previous);
}

}  // namespace selvane::test

#endif
