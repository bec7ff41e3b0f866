#pragma once

#include <memory>
#include <string>
#include <vector>

#include "font/GlyphCache.h"

namespace selvane {

class CFileFactory;
class IGraphicsRenderer;

// The glyph cache on disk: pages prefix + N + ".png" (N from 0, in the order
// the cache first meets them) and prefix + "index.dat", an untagged archive:
// uint32 count, then per glyph the face (uint32 length + bytes), the three
// colours, the code/size/style word, the page number (uint32 each) and the
// rectangle's left, top, right, bottom as floats.

// Writes the whole cache below the native path prefix (its folder is made).
// True on failure.
bool saveFontCache(const std::string& nativePrefix);

// Loads pages from the game data through `factory` until one is missing,
// then the index. The index is checked entry by entry (page numbers,
// rectangles inside their pages, lengths); a damaged index adds nothing.
// True on failure (no index, or a damaged one).
bool restoreFontCache(const std::string& prefix, CFileFactory& factory,
                      std::shared_ptr<IGraphicsRenderer> renderer = nullptr);

// The entries of an index read against the sizes of the pages it may name;
// false on success. Exposed for the fuzz target.
struct FontCacheEntry {
    GlyphKey key;
    std::uint32_t page = 0;
    TRect<int> rect;
};
struct PageSize {
    int width;
    int height;
};
bool readFontCacheIndex(const std::vector<std::uint8_t>& bytes, const std::vector<PageSize>& pages,
                        std::vector<FontCacheEntry>& entries);

}  // namespace selvane
