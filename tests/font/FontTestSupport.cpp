/*
 * Installs a private fontconfig configuration during static initialisation, before any test runs.
 * It also provides helpers that read coverage out of GlyphImage bitmaps, either as the bitmap's
 * own rows or placed within the full character cell.
 */
#include "FontTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace selvane::test {

namespace {

// fontconfig reads FONTCONFIG_FILE once, at its first use, so the fixture
// configuration is put in place before any test runs.
const bool g_fontConfiguration = [] {
    // The folder name holds the process id, so separate test processes get separate folders. The
    // atexit handler builds the same path again to remove it.
    const auto folder = std::filesystem::temp_directory_path() / ("selvane-fonts-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "cache");
    std::ofstream(folder / "fonts.conf")
        << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n"
           "  <dir>/usr/share/fonts/opentype/ipafont-gothic</dir>\n"
           "  <dir>/usr/share/fonts/opentype/ipafont-mincho</dir>\n"
           "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
        << "  <cachedir>" << (folder / "cache").string() << "</cachedir>\n</fontconfig>\n";
    // The final 1 overwrites any FONTCONFIG_FILE that was already set.
    setenv("FONTCONFIG_FILE", (folder / "fonts.conf").c_str(), 1);
    std::atexit([] {
        std::error_code error;
        std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                        ("selvane-fonts-" + std::to_string(getpid())),
                                    error);
    });
    return true;
}();

}  // namespace

std::vector<std::vector<int>> coverageRows(const GlyphImage& glyph) {
    std::vector<std::vector<int>> rows(glyph.height, std::vector<int>(glyph.width, 0));
    for (int y = 0; y < glyph.height; ++y)
        for (int x = 0; x < glyph.width; ++x) {
            const std::uint8_t* row = glyph.bitmap + y * glyph.pitch;
            // Rows are pitch bytes apart. A 4-byte pixel gives its byte 3 as coverage; otherwise
            // the single byte is used.
            rows[y][x] = glyph.bytesPerPixel == 4 ? row[x * 4 + 3] : row[x];
        }
    return rows;
}

std::vector<std::vector<int>> cellCoverage(const GlyphImage& glyph) {
    std::vector<std::vector<int>> cell(glyph.cellHeight, std::vector<int>(glyph.advance, 0));
    const auto rows = coverageRows(glyph);
    for (int y = 0; y < glyph.height; ++y)
        for (int x = 0; x < glyph.width; ++x) cell[glyph.offsetY + y][glyph.offsetX + x] = rows[y][x];
    return cell;
}

long inkOf(const GlyphImage& glyph) {
    long ink = 0;
    for (const auto& row : coverageRows(glyph))
        for (int value : row) ink += value;
    return ink;
}

}  // namespace selvane::test
