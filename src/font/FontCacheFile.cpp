/*
 * Saves the process-wide glyph cache as PNG pages plus a binary index, and loads them back into
 * the cache. saveFontCache numbers each distinct atlas surface in the order the cache yields it,
 * then writes one PNG per surface and an index of keys, page numbers and rectangles.
 * restoreFontCache reads pages from game data until one is missing, then checks the whole index
 * against those pages with readFontCacheIndex. Only after that check does it add entries, so a bad
 * index leaves the cache unchanged. Every function returns true on failure.
 */
#include "font/FontCacheFile.h"

#include "files/FileFactory.h"
#include "render/CPng.h"
#include "render/CSurface.h"
#include "render/IGraphicsRenderer.h"
#include "save/CSerializer.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

namespace selvane {

namespace {

constexpr std::size_t kMaxPageFileBytes = std::size_t(64) << 20;
constexpr std::size_t kMaxIndexBytes = std::size_t(256) << 20;

// True on failure: good() is false after a failed open or write.
bool writeFile(const std::string& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return !out.good();
}

// Reads a whole file from the game data through the factory. True when it cannot be opened, has a
// negative size, exceeds `limit`, or reads short.
bool readGameFile(CFileFactory& factory, const std::string& name, std::size_t limit, std::vector<std::uint8_t>& bytes) {
    auto file = factory.create();
    if (file->open(name)) return true;
    const std::int64_t size = file->getSize();
    if (size < 0 || static_cast<std::uint64_t>(size) > limit) return true;
    bytes.resize(static_cast<std::size_t>(size));
    const bool failed = file->read(bytes.data(), bytes.size()) != bytes.size();
    file->close();
    return failed;
}

// A float edge of a rectangle as a pixel coordinate; none unless it is a
// whole number a page could have.
bool toPixel(float value, int& pixel) {
    // Only whole numbers from -1 to 65536 pass, with NaN and infinities failing first. The -1 lets
    // an empty rectangle at column 0 keep right = left - 1.
    if (!std::isfinite(value) || value < -1.0f || value > 65536.0f || value != std::floor(value)) return true;
    pixel = static_cast<int>(value);
    return false;
}

}  // namespace

bool saveFontCache(const std::string& nativePrefix) {
    // Maps each atlas surface to its page number, so glyphs on one surface share a page.
    std::map<const ISurface*, std::uint32_t> numbers;
    std::vector<std::shared_ptr<ISurface>> pages;
    CSerializer index(1024, true);
    const GlyphCache& cache = glyphCache();
    index.put(0, static_cast<std::uint32_t>(cache.size()));
    for (const auto& [key, glyph] : cache) {
        const auto& surface = glyph.getSurface();
        // The first glyph on a surface gives it the next number; later ones reuse it.
        auto [it, added] = numbers.emplace(surface.get(), static_cast<std::uint32_t>(pages.size()));
        if (added) pages.push_back(surface);
        const TRect<int>& rect = glyph.getRect();
        index.put(0, key.face);
        index.put(0, key.textColour);
        index.put(0, key.shadowColour);
        index.put(0, key.outlineColour);
        index.put(0, key.codeSizeStyle);
        index.put(0, it->second);
        // Right and bottom are written as inclusive edges, which readFontCacheIndex turns back
        // into a width of right - left + 1.
        index.put(0, static_cast<float>(rect.left()));
        index.put(0, static_cast<float>(rect.top()));
        index.put(0, static_cast<float>(rect.right()));
        index.put(0, static_cast<float>(rect.bottom()));
    }
    std::error_code error;
    // The folder is that of prefix + a filename, so "cache/font_" and "cache/" both give "cache",
    // and a prefix without a folder makes none. A failure here is ignored and shows up as a
    // failing write.
    const std::filesystem::path folder = std::filesystem::path(nativePrefix + "x").parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    for (std::size_t n = 0; n < pages.size(); ++n) {
        if (!pages[n]) return true;
        std::vector<std::uint8_t> png;
        pages[n]->lock();
        // PNG compression level 6. Any page that fails to encode or write stops the save before
        // the index is written.
        if (CPng::save(*pages[n], png, 6) ||
            writeFile(nativePrefix + std::to_string(n) + ".png", png.data(), png.size()))
            return true;
    }
    // The index goes last, after all its pages.
    const CMemory block = index.finish();
    return writeFile(nativePrefix + "index.dat", block.data(), block.size());
}

bool readFontCacheIndex(const std::vector<std::uint8_t>& bytes, const std::vector<PageSize>& pages,
                        std::vector<FontCacheEntry>& entries) {
    entries.clear();
    CSerializer in(CMemory::copyOf(bytes.data(), bytes.size()), CSerializer::Mode::Read, true);
    std::uint32_t count = 0;
    // A count larger than the data fails on the first short read rather than by allocation, since
    // entries are added one at a time.
    if (in.get(0, count)) return true;
    for (std::uint32_t i = 0; i < count; ++i) {
        FontCacheEntry entry;
        float left = 0, top = 0, right = 0, bottom = 0;
        if (in.get(0, entry.key.face) || in.get(0, entry.key.textColour) || in.get(0, entry.key.shadowColour) ||
            in.get(0, entry.key.outlineColour) || in.get(0, entry.key.codeSizeStyle) || in.get(0, entry.page) ||
            in.get(0, left) || in.get(0, top) || in.get(0, right) || in.get(0, bottom))
            return true;
        int l = 0, t = 0, r = 0, b = 0;
        if (toPixel(left, l) || toPixel(top, t) || toPixel(right, r) || toPixel(bottom, b)) return true;
        // Page numbers must name a page that was loaded.
        if (entry.page >= pages.size()) return true;
        const PageSize& page = pages[entry.page];
        // Inclusive right and bottom: an empty rectangle has right = left - 1.
        if (l < 0 || t < 0 || r < l - 1 || b < t - 1 || r >= page.width || b >= page.height) return true;
        // Example: left 2 and right 9 on a 16-wide page give width 8, and left 0 with right -1
        // gives width 0. Any edge past the page fails the whole index.
        entry.rect = TRect<int>(l, t, r - l + 1, b - t + 1);
        entries.push_back(std::move(entry));
    }
    // Only a fully valid index returns false. A failing one stops at the bad entry, with the
    // earlier entries still in `entries`.
    return false;
}

bool restoreFontCache(const std::string& prefix, CFileFactory& factory, std::shared_ptr<IGraphicsRenderer> renderer) {
    std::vector<std::shared_ptr<ISurface>> pages;
    std::vector<PageSize> sizes;
    CPng png;
    for (std::uint32_t n = 0;; ++n) {
        std::vector<std::uint8_t> bytes;
        // The first missing page ends the page list; the index then decides whether those pages
        // suffice.
        if (readGameFile(factory, prefix + std::to_string(n) + ".png", kMaxPageFileBytes, bytes)) break;
        // Without a renderer, pages are loaded into plain CSurface objects.
        std::shared_ptr<ISurface> page = renderer ? renderer->createSurface() : std::make_shared<CSurface>();
        // Glyph pages are BGRA with alpha; anything else cannot be one.
        if (!page || png.load(*page, bytes) || page->getFormat() != SurfaceFormatAlpha) return true;
        sizes.push_back({page->getWidth(), page->getHeight()});
        pages.push_back(std::move(page));
    }
    std::vector<std::uint8_t> index;
    // A missing index is a failure even when pages were read, and those pages are dropped.
    if (readGameFile(factory, prefix + "index.dat", kMaxIndexBytes, index)) return true;
    std::vector<FontCacheEntry> entries;
    if (readFontCacheIndex(index, sizes, entries)) return true;
    GlyphCache& cache = glyphCache();
    for (FontCacheEntry& entry : entries)
        cache.emplace(std::move(entry.key), CFontRenderer::CClippedSurface(pages[entry.page], entry.rect));
    return false;
}

}  // namespace selvane
