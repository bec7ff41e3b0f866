// The glyph cache's index.dat, checked against two saved pages.
#include "font/FontCacheFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::uint8_t> bytes(data, data + size);
    std::vector<selvane::FontCacheEntry> entries;
    selvane::readFontCacheIndex(bytes, {{512, 512}, {64, 32}}, entries);
    return 0;
}
