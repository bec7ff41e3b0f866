/*
 * Builds .rft files. makeRft renders each wanted code through a CFont and turns each glyph into a
 * cell-sized PNG with cellImage. It collects the PNGs in a map ordered by code and, for rft3,
 * builds a text header. writeRft then lays out the magic, a zero-filled directory and the appended
 * image data. The bool functions here, and the add lambda, return true on failure.
 */
#include "font/RftWriter.h"

#include "font/CFont.h"
#include "render/CPng.h"
#include "render/CSurface.h"

#include <limits>

namespace selvane {

namespace {

void putLittleEndian32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The cell of one glyph as a PNG: grey coverage, or colour with the
// coverage as alpha.
bool cellImage(const GlyphImage& glyph, bool colour, std::uint32_t colourValue, std::vector<std::uint8_t>& png) {
    CSurface cell;
    // If the cell cannot be created, the whole file fails. The cell is the glyph's advance wide
    // and the cell height tall, with alpha for colour.
    if (cell.create(glyph.advance, glyph.cellHeight, colour ? SurfaceFormatAlpha : SurfaceFormatPlane, 0)) return true;
    cell.clear();
    // Colour cells take the colour's low 24 bits everywhere, so only the alpha written below
    // shapes the glyph.
    if (colour) cell.fill(colourValue & 0xFFFFFF);
    for (int y = 0; glyph.bitmap && y < glyph.height; ++y) {
        const std::uint8_t* source = glyph.bitmap + static_cast<std::ptrdiff_t>(y) * glyph.pitch;
        std::uint8_t* row = cell.getLine(glyph.offsetY + y);
        if (!row) continue;
        for (int x = 0; x < glyph.width; ++x) {
            const int cx = glyph.offsetX + x;
            // Four-byte glyph pixels hold their coverage in the fourth byte.
            const int coverage = glyph.bytesPerPixel == 4 ? source[x * 4 + 3] : source[x];
            if (colour) row[cx * 4 + 3] = static_cast<std::uint8_t>(coverage);
            else row[cx] = static_cast<std::uint8_t>(coverage);
        }
    }
    return CPng::save(cell, png, 9);
}

}  // namespace

bool writeRft(RftVersion version, bool utf8, const std::string& header,
              const std::map<std::uint32_t, std::vector<std::uint8_t>>& images, std::vector<std::uint8_t>& out) {
    const auto ranges = rftRanges(version, utf8);
    const std::uint32_t entries = rftEntryCount(ranges);
    // The directory is zero-filled, so a code that never gets an image keeps offset 0 and size 0.
    out.assign(4 + std::size_t(entries) * 8, 0);
    const std::string_view magic = rftMagic(version);
    std::copy(magic.begin(), magic.end(), out.begin());
    const auto add = [&](std::uint32_t code, const std::uint8_t* data, std::size_t size) {
        const auto position = rftEntryPosition(ranges, code);
        if (!position) return false;
        // A code outside the ranges is skipped, not treated as an error. Only growth past
        // INT32_MAX fails, so every offset and size fits in an int32.
        if (out.size() + size > std::size_t(std::numeric_limits<std::int32_t>::max())) return true;
        // The offset is the current end of `out`, which is where the data is appended next.
        putLittleEndian32(out, *position, static_cast<std::uint32_t>(out.size()));
        putLittleEndian32(out, *position + 4, static_cast<std::uint32_t>(size));
        out.insert(out.end(), data, data + size);
        return false;
    };
    if (version == RftVersion::Rft3 &&
        add(0, reinterpret_cast<const std::uint8_t*>(header.data()), header.size()))
        return true;
    // Ascending map order puts the data in code order; code 0 stays the header's entry.
    for (const auto& [code, image] : images)
        if (code != 0 && add(code, image.data(), image.size())) return true;
    return false;
}

bool makeRft(CFont& font, const RftMakeOptions& options, std::vector<std::uint8_t>& out) {
    const bool utf8 = options.version == RftVersion::Rft3 && options.utf8;
    const bool colour = options.version == RftVersion::Rft2 || (options.version == RftVersion::Rft3 && options.colour);
    font.setEncoding(utf8 ? TextEncoding::Utf8 : TextEncoding::ShiftJis);
    const auto layout = rftRanges(options.version, utf8);
    const std::vector<RftRange> codes = options.codes.empty() ? std::vector<RftRange>(layout.begin(), layout.end())
                                                              : options.codes;
    std::map<std::uint32_t, std::vector<std::uint8_t>> images;
    for (const RftRange& range : codes) {
        // Codes are capped at 0xFFFF because they reach the font as 16-bit values. The cap also
        // stops the loop before a range ending at the 32-bit maximum could wrap around.
        for (std::uint32_t code = range.low; code <= range.high && code <= 0xFFFF; ++code) {
            // Duplicates arise when the requested ranges overlap.
            if (code == 0 || !rftEntryPosition(layout, code) || images.contains(code)) continue;
            if (options.hasCharacter && !options.hasCharacter(static_cast<std::uint16_t>(code))) continue;
            GlyphImage glyph;
            // A glyph that fails or has no cell gets no image and keeps an empty entry.
            if (font.getGlyph(static_cast<std::uint16_t>(code), glyph) || glyph.advance <= 0 || glyph.cellHeight <= 0)
                continue;
            std::vector<std::uint8_t> png;
            if (cellImage(glyph, colour, options.colourValue, png)) return true;
            images.emplace(code, std::move(png));
        }
    }
    std::string header;
    if (options.version == RftVersion::Rft3) {
        header = "[FONT]\r\nCHARSET=" + std::string(utf8 ? "UTF-8" : "SHIFT_JIS") +
                 "\r\nCOLOR_32=" + (colour ? "1" : "0") +
                 "\r\nSTRIKEOUT_SIZE=" + std::to_string(font.getStrikeoutSize()) +
                 "\r\nSTRIKEOUT_POSITION=" + std::to_string(font.getStrikeoutPosition()) +
                 "\r\nUNDERSCORE_SIZE=" + std::to_string(font.getUnderlineSize()) +
                 "\r\nUNDERSCORE_POSITION=" + std::to_string(font.getUnderlinePosition()) + "\r\n";
    }
    return writeRft(options.version, utf8, header, images, out);
}

}  // namespace selvane
