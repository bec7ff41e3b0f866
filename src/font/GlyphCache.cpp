#include "font/GlyphCache.h"

#include <functional>

namespace selvane {

std::size_t GlyphKeyHash::operator()(const GlyphKey& key) const noexcept {
    // The word with code, size and style varies most between requests; the
    // face name and colours are mixed in so that layers in different
    // colours do not share buckets.
    std::uint64_t h = std::hash<std::string>{}(key.face);
    const auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 0x9E3779B97F4A7C15ULL; h ^= h >> 29; };
    mix(key.codeSizeStyle);
    mix(key.textColour);
    mix(std::uint64_t(key.shadowColour) << 32 | key.outlineColour);
    return static_cast<std::size_t>(h);
}

GlyphCache& glyphCache() {
    static GlyphCache cache;
    return cache;
}

std::map<int, std::unique_ptr<CFontRenderer::CAtlas>>& atlasTable() {
    static std::map<int, std::unique_ptr<CFontRenderer::CAtlas>> table;
    return table;
}

std::uint64_t& atlasByteCounter() {
    static std::uint64_t bytes = 0;
    return bytes;
}

}  // namespace selvane
