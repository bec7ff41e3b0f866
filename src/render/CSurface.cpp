/*
 * Keeps surface pixels in main memory, one byte per pixel for the plane format and four otherwise,
 * with rows packed and no padding. create allocates zeroed memory, and the accessors address rows
 * and pixels by that pitch. padSurfaceEdges works on any ISurface whose allocation is larger than
 * its image.
 */
#include "render/CSurface.h"

#include "render/ImageLimits.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace selvane {

bool CSurface::create(int width, int height, int format, int flags)
{
    // Emptied first, so a failed create leaves a 0 × 0 surface with no pixels instead of the old
    // image.
    m_pixels.reset();
    m_width = 0;
    m_height = 0;
    if (format < SurfaceFormatPlane || format > SurfaceFormatAlpha || !imageSizeAllowed(width, height))
        return true;
    const std::size_t size = std::size_t(width) * std::size_t(height) * (format == SurfaceFormatPlane ? 1 : 4);
    // A zero-sized image succeeds with no buffer, and getLine then returns null.
    if (size > 0) {
        // calloc, not new and memset: a large block comes as fresh zero pages
        // from the system, so a surface that a decoder overwrites at once is
        // never written twice.
        m_pixels.reset(static_cast<std::uint8_t*>(std::calloc(size, 1)));
        if (!m_pixels)
            return true;
    }
    m_width = width;
    m_height = height;
    m_format = format;
    m_flags = flags;
    return false;
}

std::size_t CSurface::getByteSize() const
{
    return std::size_t(getBytesPerPixel()) * std::size_t(m_width) * std::size_t(m_height);
}

std::uint8_t* CSurface::getLine(int y)
{
    if (!m_pixels || y < 0 || y >= m_height)
        return nullptr;
    return m_pixels.get() + std::size_t(y) * std::size_t(getPitch());
}

std::uint32_t CSurface::getPixel(int x, int y)
{
    const std::uint8_t* line = getLine(y);
    if (!line || x < 0 || x >= m_width)
        return 0;
    if (m_format == SurfaceFormatPlane)
        return line[x];
    const std::uint8_t* p = line + std::size_t(x) * 4;
    // Bytes are read back little-endian, so stored bytes 30 20 10 FF give 0xFF102030.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void CSurface::fill(std::uint32_t value)
{
    if (!m_pixels)
        return;
    if (m_format == SurfaceFormatPlane) {
        // The plane format uses only the low byte of the value.
        std::memset(m_pixels.get(), int(value & 0xFF), getByteSize());
        return;
    }
    // The word is split low byte first: fill(0xFF102030) stores 30 20 10 FF in each pixel,
    // matching getPixel.
    const std::uint8_t bytes[4] = {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
                                   std::uint8_t(value >> 24)};
    std::uint8_t* p = m_pixels.get();
    std::uint8_t* end = p + getByteSize();
    for (; p != end; p += 4)
        std::memcpy(p, bytes, 4);
}

void CSurface::clear()
{
    if (m_pixels)
        std::memset(m_pixels.get(), 0, getByteSize());
}

void padSurfaceEdges(ISurface& surface)
{
    const int width = surface.getWidth();
    const int height = surface.getHeight();
    if (width <= 0 || height <= 0)
        return;
    const int bpp = surface.getBytesPerPixel();
    if (surface.getAllocatedWidth() > width) {
        for (int y = 0; y < height; ++y) {
            std::uint8_t* line = surface.getLine(y);
            if (line)
                std::memcpy(line + std::size_t(width) * bpp, line + std::size_t(width - 1) * bpp, bpp);
        }
    }
    if (surface.getAllocatedHeight() > height) {
        const std::uint8_t* last = surface.getLine(height - 1);
        std::uint8_t* below = surface.getLine(height);
        if (last && below) {
            // The copy includes the padded corner pixel when a spare column exists. An image 3
            // wide in a 4-wide allocation copies 4 pixels of row height - 1 into row height.
            const int columns = std::min(surface.getAllocatedWidth(), width + 1);
            std::memcpy(below, last, std::size_t(columns) * bpp);
        }
    }
}

}  // namespace selvane
