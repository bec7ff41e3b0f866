#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "font/CFontRenderer.h"

namespace selvane {

// One composed glyph request: face, the three colours and
// code | size << 16 | style << 24.
struct GlyphKey {
    std::string face;
    std::uint32_t textColour = 0;
    std::uint32_t shadowColour = 0;
    std::uint32_t outlineColour = 0;
    std::uint32_t codeSizeStyle = 0;

    bool operator==(const GlyphKey&) const = default;
};

struct GlyphKeyHash {
    std::size_t operator()(const GlyphKey& key) const noexcept;
};

using GlyphCache = std::unordered_map<GlyphKey, CFontRenderer::CClippedSurface, GlyphKeyHash>;

// The process-wide glyph cache, atlas table (size / 8 → atlas) and the bytes of
// every atlas page made. Nothing is evicted: entries live until clearCaches.
GlyphCache& glyphCache();
std::map<int, std::unique_ptr<CFontRenderer::CAtlas>>& atlasTable();
std::uint64_t& atlasByteCounter();

}  // namespace selvane
