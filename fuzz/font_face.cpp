// Font files from game data, parsed and rasterised by the FreeType back-end
// at two sizes with every style.
#include "MemoryFileFactory.h"
#include "font/CFreeTypeFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace selvane;
    auto factory = std::make_shared<fuzz::CMemoryFileFactory>("face.ttf", data, size);
    CFreeTypeFont font(factory);
    font.setEncoding(TextEncoding::ShiftJis);
    for (int size : {7, 24}) {
        for (int style = 0; style < 4; ++style) {
            // Bits 0 and 1 of style give the two flags, so 0 to 3 covers all four combinations;
            // any non-zero result from setFont ends the input, and no later size or style is
            // tried.
            if (font.setFont("face.ttf", 128, size, style & 1, style & 2)) return 0;
            for (std::uint16_t code : {0x41, 0x82A0, 0x20, 0x0}) {
                GlyphImage glyph;
                if (font.getGlyph(code, glyph) || !glyph.bitmap) continue;
                unsigned sum = 0;
                // Rows start pitch bytes apart, and only the first width bytes of each row are
                // summed.
                for (int y = 0; y < glyph.height; ++y)
                    for (int x = 0; x < glyph.width; ++x) sum += glyph.bitmap[y * glyph.pitch + x];
                fuzz::keep(sum);
            }
        }
    }
    return 0;
}
