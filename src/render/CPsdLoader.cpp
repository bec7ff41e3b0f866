/*
 * Decodes the merged image of a Photoshop file into a surface. load reads the header, skips the
 * three sections before the image data, checks that the file holds every byte the planes need,
 * creates the surface and reads each channel plane into its byte of the 32-bit pixels.
 * finishPsdPixels then settles colour and opacity, and padEdges fills any spare row or column.
 */
#include "render/CPsdLoader.h"

#include "render/ISurface.h"
#include "render/ImageLimits.h"
#include "render/PsdReader.h"

#include <algorithm>
#include <vector>

namespace selvane {

namespace {

// Channel 0 (red) goes to byte 2 of each pixel, 1 (green) to byte 1, 2 (blue)
// to byte 0 and 3 (alpha) to byte 3.
constexpr int kChannelByte[4] = {2, 1, 0, 3};

}  // namespace

std::uint8_t removeWhiteMatte(std::uint8_t colour, std::uint8_t alpha)
{
    // Integer division truncates toward zero: colour 200 at alpha 128 gives (-55 × 256) ÷ 128 +
    // 255 = 145, and colour 0 at alpha 128 gives -255, clamped to 0.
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
            // Alpha 0 would divide by zero, and alpha 255 would give the colour back unchanged.
            if (removeMatte && a != 0 && a != 255) {
                for (int c = 0; c < 3; ++c)
                    p[c] = removeWhiteMatte(p[c], a);
            }
        }
    }
    // When no alpha byte is non-zero, or there is no alpha channel so the bytes were never
    // checked, the second pass makes every pixel opaque; a 3-channel image always gets here.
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
    PsdReader reader(bytes);
    std::uint32_t channels, width, height, compression;
    if (readPsdHeader(reader, channels, width, height))
        return true;
    if (reader.skipSection() || reader.skipSection() || reader.skipSection() || reader.u16(compression))
        return true;
    if (compression > 1)
        return true;

    // Every byte the image needs must be in the file before the surface is
    // made, so a truncated header cannot ask for a huge allocation.
    const std::size_t rows = std::size_t(channels) * height;
    std::vector<std::uint32_t> rowLengths;
    // Raw data needs rows × width bytes: 4 channels at width 200 and height 100 need 400 × 200 =
    // 80000 bytes left. PackBits data reads its row length table first instead.
    if (compression == 0 ? std::uint64_t(rows) * width > reader.left() : readPsdRowLengths(reader, rows, width, rowLengths))
        return true;
    if (surface.create(int(width), int(height), channels == 3 ? SurfaceFormatOpaque : SurfaceFormatAlpha, 0))
        return true;
    surface.lock();
    for (std::uint32_t channel = 0; channel < channels; ++channel) {
        // Each PackBits channel takes the height entries of the table that start at channel ×
        // height.
        const auto lengths = compression == 0 ? std::span<const std::uint32_t>()
                                              : std::span<const std::uint32_t>(rowLengths).subspan(channel * height, height);
        if (readPsdPlane(reader, lengths, surface, kChannelByte[channel]))
            return true;
    }
    finishPsdPixels(surface, channels == 4, m_removeWhiteMatte);
    surface.padEdges();
    return false;
}

}  // namespace selvane
