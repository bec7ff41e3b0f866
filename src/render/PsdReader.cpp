/*
 * Reads an 8-bit RGB Photoshop image from memory. PsdReader is a bounds-checked cursor over a byte
 * span; its reads return true on failure and move the position only on success. The free functions
 * use it in file order: they validate the header, read the per-row compressed lengths, and decode
 * each channel plane into one byte of every 32-bit surface pixel.
 */
#include "render/PsdReader.h"

#include "render/ISurface.h"
#include "render/ImageLimits.h"
#include "render/PackBits.h"

#include <algorithm>

namespace selvane {

bool PsdReader::skip(std::size_t count)
{
    if (count > left())
        return true;
    m_position += count;
    return false;
}

bool PsdReader::i16(std::int32_t& value)
{
    std::uint32_t raw;
    if (u16(raw))
        return true;
    // Reinterprets the low 16 bits as signed: 0xFFFE becomes -2.
    value = std::int16_t(raw);
    return false;
}

bool PsdReader::i32(std::int32_t& value)
{
    std::uint32_t raw;
    if (u32(raw))
        return true;
    value = std::int32_t(raw);
    return false;
}

bool PsdReader::bytes(std::size_t count, std::span<const std::uint8_t>& out)
{
    if (count > left())
        return true;
    out = m_bytes.subspan(m_position, count);
    m_position += count;
    return false;
}

bool PsdReader::skipSection()
{
    std::uint32_t length;
    return u32(length) || skip(length);
}

bool PsdReader::number(int size, std::uint32_t& value)
{
    if (std::size_t(size) > left())
        return true;
    value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | m_bytes[m_position++];
    return false;
}

bool readPsdHeader(PsdReader& reader, std::uint32_t& channels, std::uint32_t& width, std::uint32_t& height)
{
    std::span<const std::uint8_t> signature;
    std::uint32_t depth, mode;
    if (reader.bytes(4, signature) || !std::equal(signature.begin(), signature.end(), "8BPS"))
        return true;
    if (reader.skip(8) || reader.u16(channels) || reader.u32(height) || reader.u32(width) || reader.u16(depth)
        || reader.u16(mode))
        return true;
    // Accepts only 3 or 4 channels, 8 bits per channel and colour mode 3, within the image size
    // limits.
    return (channels != 3 && channels != 4) || depth != 8 || mode != 3 || !imageSizeAllowed(width, height);
}

bool readPsdRowLengths(PsdReader& reader, std::size_t count, std::uint32_t width, std::vector<std::uint32_t>& lengths)
{
    // This check comes first so that every u16 read below succeeds, which is why their results are
    // ignored.
    if (count * 2 > reader.left())
        return true;
    // Each two-byte repeat run fills at most 129 bytes, so width 300 needs at least (300 + 128) /
    // 129 = 3 runs, which is 6 bytes.
    const std::uint32_t shortest = (width + 128) / 129 * 2;
    lengths.resize(count);
    std::uint64_t total = 0;
    for (auto& length : lengths) {
        reader.u16(length);
        if (length < shortest)
            return true;
        total += length;
    }
    return total > reader.left();
}

bool readPsdPlane(PsdReader& reader, std::span<const std::uint32_t> rowLengths, ISurface& surface, int byteIndex)
{
    const int width = surface.getWidth();
    const int height = surface.getHeight();
    // An empty list means uncompressed rows of width bytes each.
    if (!rowLengths.empty() && rowLengths.size() != std::size_t(height))
        return true;
    std::vector<std::uint8_t> plane(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        std::span<const std::uint8_t> data;
        if (rowLengths.empty()) {
            if (reader.bytes(plane.size(), data))
                return true;
            std::copy(data.begin(), data.end(), plane.begin());
        } else if (reader.bytes(rowLengths[std::size_t(y)], data) || unpackBitsRow(data, plane)) {
            return true;
        }
        std::uint8_t* p = surface.getLine(y);
        if (!p)
            return true;
        // byteIndex selects the channel byte within each 4-byte pixel, whose bytes lie in memory
        // as B, G, R, A.
        p += byteIndex;
        for (int x = 0; x < width; ++x, p += 4)
            *p = plane[std::size_t(x)];
    }
    return false;
}

}  // namespace selvane
