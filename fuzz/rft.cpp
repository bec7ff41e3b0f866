// Rendered font files (.rft) of any version, as a game's face would open one.
#include "MemoryFileFactory.h"
#include "files/TextEncoding.h"
#include "font/CRenderedFont.h"
#include "font/CRenderedFontFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace selvane;
    CRenderedFontFile::clearCharsetCache();
    auto factory = std::make_shared<fuzz::CMemoryFileFactory>("face_24.rft", data, size);
    for (TextEncoding encoding : {TextEncoding::ShiftJis, TextEncoding::Utf8}) {
        CRenderedFont font(factory);
        font.setEncoding(encoding);
        if (font.setFont("face", 128, 24, false, false)) continue;
        for (std::uint16_t code : {0x20, 0x41, 0x42, 0x8140, 0x82A0, 0x3042, 0xFFFF, 0x0}) {
            GlyphImage glyph;
            if (font.getGlyph(code, glyph) || !glyph.bitmap) continue;
            // Touch every byte the back-end hands out.
            unsigned sum = 0;
            for (int y = 0; y < glyph.height; ++y)
                for (int x = 0; x < glyph.width * glyph.bytesPerPixel; ++x) sum += glyph.bitmap[y * glyph.pitch + x];
            fuzz::keep(sum);
        }
    }
    return 0;
}
