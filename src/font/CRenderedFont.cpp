/*
 * Serves glyphs from pre-rendered .rft files. setFont builds the file name from face and size and
 * reads the line metrics and colour flag from the file's header entry; getGlyph selects the code's
 * entry, decodes its PNG or JPEG bytes into one reused surface and points the glyph image at that
 * surface's pixels. A glyph's pixels therefore stay valid only until the next getGlyph.
 */
#include "font/CRenderedFont.h"

#include "config/CIni.h"
#include "files/FileFactory.h"
#include "font/CRenderedFontFile.h"
#include "render/CImageLoaders.h"
#include "render/CJpg.h"
#include "render/CPng.h"
#include "render/CSurface.h"

namespace selvane {

namespace {

// A PNG's header states its size: an image too large for a glyph is refused
// before anything is decoded or allocated.
bool pngTooLarge(std::string_view bytes) {
    // A PNG has "PNG" at bytes 1 to 3 and the IHDR width and height as big-endian words at 16 and
    // 20; shorter or other data is left to the decoders.
    if (bytes.size() < 24 || bytes.substr(1, 3) != "PNG") return false;
    const auto bigEndian = [&](std::size_t at) {
        return std::uint32_t(std::uint8_t(bytes[at])) << 24 | std::uint32_t(std::uint8_t(bytes[at + 1])) << 16 |
               std::uint32_t(std::uint8_t(bytes[at + 2])) << 8 | std::uint8_t(bytes[at + 3]);
    };
    // Example: a 2000 × 40 header is refused because 2000 exceeds 1024.
    return bigEndian(16) > std::uint32_t(CRenderedFont::kMaxGlyphSide) ||
           bigEndian(20) > std::uint32_t(CRenderedFont::kMaxGlyphSide);
}

}  // namespace

CRenderedFont::CRenderedFont(std::shared_ptr<CFileFactory> factory)
    : m_factory(factory ? std::move(factory) : std::make_shared<CFileFactory>()),
      m_loaders(std::make_shared<CImageLoaders>(m_factory)),
      m_file(std::make_shared<CRenderedFontFile>(m_factory)),
      m_surface(std::make_shared<CSurface>()) {
    m_loaders->addLoader(std::make_shared<CPng>());
    m_loaders->addLoader(std::make_shared<CJpg>());
}

CRenderedFont::~CRenderedFont() = default;

bool CRenderedFont::setFont(const std::string& face, int, int size, bool, bool) {
    if (size <= 0 || size > 255) return true;
    // Example: face Gothic at size 12 becomes Gothic_12.rft.
    const std::string name = face + "_" + std::to_string(size) + ".rft";
    // The same name keeps the header already parsed.
    if (name == m_name) return false;
    // Cleared first, so any failure below leaves no face and getGlyph refuses every code.
    m_name.clear();
    clearLineMetrics();
    // Code 0 is the header entry, INI text giving the line metrics and whether the images are
    // 32-bit.
    if (!m_file->selectGlyph(name, 0)) {
        CIni ini;
        ini.parse(m_file->readGlyph());
        m_strikeoutSize = ini.getInt("FONT", "STRIKEOUT_SIZE", 0);
        m_strikeoutPosition = ini.getInt("FONT", "STRIKEOUT_POSITION", 0);
        m_underlineSize = ini.getInt("FONT", "UNDERSCORE_SIZE", 0);
        m_underlinePosition = ini.getInt("FONT", "UNDERSCORE_POSITION", 0);
        m_colour = ini.getInt("FONT", "COLOR_32", 0) != 0;
    } else if (!m_file->selectGlyph(name, 'A') && m_file->version() != RftVersion::Rft3) {
        // (An rft3 file whose header cannot be read is damaged, not old.)
        m_colour = m_file->isColour();
    } else {
        // Reached when the header is missing and either no 'A' image exists or the file is rft3.
        m_file->close();
        return true;
    }
    m_name = name;
    m_size = static_cast<std::uint8_t>(size);
    return false;
}

bool CRenderedFont::getGlyph(std::uint16_t code, GlyphImage& glyph) {
    glyph = GlyphImage{};
    if (m_name.empty()) return true;
    if (m_file->selectGlyph(m_name, code)) {
        // A code without an image still succeeds for spaces: the narrow space takes half the size
        // rounded up (size 15 gives 8), a wide space the full size; neither has a bitmap.
        if (code == 0x20) glyph.advance = (m_size + 1) / 2;
        else if (isWideSpaceCode(code, m_encoding)) glyph.advance = m_size;
        else return true;
        glyph.cellHeight = m_size;
        return false;
    }
    const std::string bytes = m_file->readGlyph();
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // pngTooLarge runs first so an oversized image is never decoded.
    if (bytes.empty() || pngTooLarge(bytes) || m_loaders->load(*m_surface, {data, bytes.size()})) return true;
    const int width = m_surface->getWidth(), height = m_surface->getHeight();
    if (width <= 0 || height <= 0 || width > kMaxGlyphSide || height > kMaxGlyphSide) return true;
    // The decoded image decides its pixel size, not the file's colour flag: a
    // grey image in a colour file would otherwise be read four times too far.
    glyph.bytesPerPixel = m_surface->getBytesPerPixel();
    // The bitmap points into m_surface, which the next getGlyph decodes over.
    glyph.bitmap = m_surface->getLine(0);
    glyph.pitch = m_surface->getPitch();
    // The image is the whole cell: its width is the advance and its height the cell height.
    glyph.advance = glyph.width = width;
    glyph.cellHeight = glyph.height = height;
    return false;
}

}  // namespace selvane
