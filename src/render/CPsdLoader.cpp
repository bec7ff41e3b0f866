#include "render/CPsdLoader.h"

#include "render/ISurface.h"
#include "render/ImageLimits.h"
#include "render/PackBits.h"

#include <algorithm>
#include <vector>

namespace selvane {

namespace {

// Big-endian reads that fail instead of running past the end.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    bool skip(std::size_t count)
    {
        if (count > left())
            return true;
        m_position += count;
        return false;
    }
    bool u16(std::uint32_t& value) { return number(2, value); }
    bool u32(std::uint32_t& value) { return number(4, value); }
    bool bytes(std::size_t count, std::span<const std::uint8_t>& out)
    {
        if (count > left())
            return true;
        out = m_bytes.subspan(m_position, count);
        m_position += count;
        return false;
    }
    // A section preceded by its 4-byte length.
    bool skipSection()
    {
        std::uint32_t length;
        return u32(length) || skip(length);
    }
    std::size_t left() const { return m_bytes.size() - m_position; }

private:
    bool number(int size, std::uint32_t& value)
    {
        if (std::size_t(size) > left())
            return true;
        value = 0;
        for (int i = 0; i < size; ++i)
            value = value << 8 | m_bytes[m_position++];
        return false;
    }

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_position = 0;
};

// Channel 0 (red) goes to byte 2 of each pixel, 1 (green) to byte 1, 2 (blue)
// to byte 0 and 3 (alpha) to byte 3.
constexpr int kChannelByte[4] = {2, 1, 0, 3};

void scatterRow(const std::uint8_t* plane, std::uint8_t* pixels, int width, int channel)
{
    std::uint8_t* p = pixels + kChannelByte[channel];
    for (int x = 0; x < width; ++x, p += 4)
        *p = plane[x];
}

}  // namespace

std::uint8_t removeWhiteMatte(std::uint8_t colour, std::uint8_t alpha)
{
    const int value = ((int(colour) - 255) * 256) / int(alpha) + 255;
    return std::uint8_t(std::clamp(value, 0, 255));
}

void finishPsdPixels(ISurface& surface, bool hasAlphaChannel, bool removeMatte)
{
    bool anyAlpha = false;
    for (int y = 0; y < surface.getHeight(); ++y) {
        std::uint8_t* p = surface.getLine(y);
        for (int x = 0; p && x < surface.getWidth(); ++x, p += 4) {
            const std::uint8_t a = p[3];
            if (!hasAlphaChannel)
                continue;
            anyAlpha = anyAlpha || a != 0;
            if (removeMatte && a != 0 && a != 255) {
                for (int c = 0; c < 3; ++c)
                    p[c] = removeWhiteMatte(p[c], a);
            }
        }
    }
    if (anyAlpha)
        return;
    for (int y = 0; y < surface.getHeight(); ++y) {
        std::uint8_t* p = surface.getLine(y);
        for (int x = 0; p && x < surface.getWidth(); ++x, p += 4)
            p[3] = 0xFF;
    }
}

bool CPsdLoader::load(ISurface& surface, std::span<const std::uint8_t> bytes)
{
    Reader reader(bytes);
    std::span<const std::uint8_t> signature;
    std::uint32_t channels, height, width, depth, mode, compression;
    if (reader.bytes(4, signature) || !std::equal(signature.begin(), signature.end(), "8BPS"))
        return true;
    if (reader.skip(8) || reader.u16(channels) || reader.u32(height) || reader.u32(width) || reader.u16(depth)
        || reader.u16(mode))
        return true;
    if ((channels != 3 && channels != 4) || depth != 8 || mode != 3 || !imageSizeAllowed(width, height))
        return true;
    if (reader.skipSection() || reader.skipSection() || reader.skipSection() || reader.u16(compression))
        return true;
    if (compression > 1)
        return true;

    // Every byte the image needs must be in the file before the surface is
    // made, so a truncated header cannot ask for a huge allocation.
    const std::uint64_t rows = std::uint64_t(channels) * height;
    if (compression == 0 ? rows * width > reader.left() : rows * 2 > reader.left())
        return true;
    std::vector<std::uint32_t> rowLengths;
    if (compression == 1) {
        rowLengths.resize(rows);
        std::uint64_t total = 0;
        for (auto& length : rowLengths) {
            reader.u16(length);
            total += length;
        }
        if (total > reader.left())
            return true;
    }

    const int w = int(width);
    const int h = int(height);
    if (surface.create(w, h, channels == 3 ? SurfaceFormatOpaque : SurfaceFormatAlpha, 0))
        return true;
    surface.lock();
    std::vector<std::uint8_t> plane(width);
    std::size_t rowIndex = 0;
    for (std::uint32_t channel = 0; channel < channels; ++channel) {
        for (int y = 0; y < h; ++y, ++rowIndex) {
            std::span<const std::uint8_t> data;
            if (compression == 0) {
                if (reader.bytes(width, data))
                    return true;
                std::copy(data.begin(), data.end(), plane.begin());
            } else if (reader.bytes(rowLengths[rowIndex], data) || unpackBitsRow(data, plane)) {
                return true;
            }
            std::uint8_t* line = surface.getLine(y);
            if (!line)
                return true;
            scatterRow(plane.data(), line, w, int(channel));
        }
    }
    finishPsdPixels(surface, channels == 4, m_removeWhiteMatte);
    surface.padEdges();
    return false;
}

}  // namespace selvane
