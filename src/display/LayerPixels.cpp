/*
 * Implements the lyedit pixel operations, surface copying and the downscaling of a screen capture,
 * on 32-bit pixels whose bytes are B, G, R, A in memory. applyPixelOperation edits a surface in
 * place row by row; copySurface and scaleSurface make a new surface through the renderer, fill it
 * while locked and pad its edges. scaleSurface first copies the source rectangle into an Image,
 * halves it with rounded averages until the target is at least half its size, then resamples it
 * bilinearly in fixed point.
 */
#include "display/LayerPixels.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "render/IGraphicsRenderer.h"
#include "render/ISurface.h"

namespace selvane {
namespace {

std::uint8_t byteOf(std::uint32_t pixel, int shift) { return static_cast<std::uint8_t>(pixel >> shift); }

// Y of the grey and sepia modes: the weights in single precision, truncated.
int luminance(const std::uint8_t* p) {
    return static_cast<int>(static_cast<float>(p[2]) * 0.298912f + static_cast<float>(p[1]) * 0.586611f +
                            static_cast<float>(p[0]) * 0.114478f);
}

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    // Coordinates outside the image are clamped to the nearest edge pixel, so reads past the last
    // row or column repeat it; the halving and bilinear steps rely on this at odd sizes and at the
    // far edge.
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(std::clamp(y, 0, height - 1)) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(std::clamp(x, 0, width - 1))];
    }
};

// Averages each of the four bytes separately, rounding halves up: bytes 3 and 4 give (3 + 4 + 1) /
// 2 = 4.
std::uint32_t average(std::uint32_t a, std::uint32_t b) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
        out |= ((byteOf(a, shift) + byteOf(b, shift) + 1u) / 2u) << shift;
    return out;
}

Image halve(const Image& in, bool across, bool down) {
    Image out;
    // Odd sizes round up, e.g. width 5 becomes 3; output column 2 reads source columns 4 and 5,
    // and column 5 clamps to 4, so the last pixel averages with itself.
    out.width = across ? (in.width + 1) / 2 : in.width;
    out.height = down ? (in.height + 1) / 2 : in.height;
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            const int sx = across ? x * 2 : x, sy = down ? y * 2 : y;
            std::uint32_t p = in.at(sx, sy);
            if (across) p = average(p, in.at(sx + 1, sy));
            if (down) {
                std::uint32_t q = in.at(sx, sy + 1);
                if (across) q = average(q, in.at(sx + 1, sy + 1));
                p = average(p, q);
            }
            out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) + static_cast<std::size_t>(x)] = p;
        }
    }
    return out;
}

// The 16.16 source coordinate of a target pixel's centre.
std::int64_t sourceCoordinate(int target, int targetSize, int sourceSize) {
    // Maps the target pixel's centre into source space and subtracts half a pixel (32768), so the
    // result addresses the left sample of the bilinear pair; e.g. target 0 of 2 over source 4
    // gives 65536 − 32768 = 32768, half way between source pixels 0 and 1. The clamp keeps the
    // integer part in 0 to sourceSize − 1.
    const std::int64_t u = ((2 * std::int64_t(target) + 1) * sourceSize * 65536) / (2 * std::int64_t(targetSize)) - 32768;
    return std::clamp<std::int64_t>(u, 0, std::int64_t(sourceSize - 1) * 65536);
}

}  // namespace

bool pixelOperationFromName(std::string_view name, PixelOperation& out) {
    static const std::pair<std::string_view, PixelOperation> kNames[] = {
        {"negative", PixelOperation::Negative}, {"gray", PixelOperation::Gray}, {"sepia", PixelOperation::Sepia},
        {"add", PixelOperation::Add}, {"multiply", PixelOperation::Multiply}};
    for (const auto& [text, operation] : kNames) {
        if (text == name) {
            out = operation;
            return true;
        }
    }
    return false;
}

void applyPixelOperation(ISurface& surface, PixelOperation operation, std::uint32_t colour) {
    // The colour's bytes in the same B, G, R, A order as the pixel bytes, so add[i] pairs with
    // p[i].
    const std::uint8_t add[4] = {byteOf(colour, 0), byteOf(colour, 8), byteOf(colour, 16), byteOf(colour, 24)};
    for (int y = 0; y < surface.getHeight(); ++y) {
        std::uint8_t* p = surface.getLine(y);
        // A missing row stops the operation; rows already done stay changed.
        if (!p) return;
        for (int x = 0; x < surface.getWidth(); ++x, p += 4) {
            switch (operation) {
            case PixelOperation::Negative:
                for (int i = 0; i < 3; ++i) p[i] = static_cast<std::uint8_t>(255 - p[i]);
                break;
            case PixelOperation::Gray:
                p[0] = p[1] = p[2] = static_cast<std::uint8_t>(luminance(p));
                break;
            case PixelOperation::Sepia: {
                const float v = static_cast<float>(luminance(p));
                // Sepia scales the luminance by 240, 200 and 145 over 256 for red, green and blue,
                // e.g. luminance 255 gives 239, 199 and 144.
                p[2] = static_cast<std::uint8_t>(static_cast<int>(v * 240) >> 8);
                p[1] = static_cast<std::uint8_t>(static_cast<int>(v * 200) >> 8);
                p[0] = static_cast<std::uint8_t>(static_cast<int>(v * 145) >> 8);
                break;
            }
            case PixelOperation::Add:
                // Add is the only mode that also changes alpha, saturating each byte at 255.
                for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(std::min(255, p[i] + add[i]));
                break;
            case PixelOperation::Multiply:
                // Multiply shifts by 8 rather than dividing by 255, so a byte of 255 times 255
                // gives 254.
                for (int i = 0; i < 3; ++i) p[i] = static_cast<std::uint8_t>((p[i] * add[i]) >> 8);
                break;
            }
        }
    }
}

std::shared_ptr<ISurface> copySurface(IGraphicsRenderer& renderer, ISurface& source) {
    auto copy = renderer.createSurface();
    // create reports failure by returning true, which is taken as no copy.
    if (!copy || copy->create(source.getWidth(), source.getHeight(), source.getFormat(), 0)) return nullptr;
    source.lock();
    copy->lock();
    // Each line copies width × bytes per pixel, so only the pixels of each row are copied, not any
    // bytes beyond them.
    const std::size_t row = static_cast<std::size_t>(source.getWidth()) * static_cast<std::size_t>(source.getBytesPerPixel());
    for (int y = 0; y < source.getHeight(); ++y) {
        const std::uint8_t* from = source.getLine(y);
        std::uint8_t* to = copy->getLine(y);
        if (!from || !to) return nullptr;
        std::memcpy(to, from, row);
    }
    copy->padEdges();
    return copy;
}

std::shared_ptr<ISurface> scaleSurface(IGraphicsRenderer& renderer, ISurface& source, int x, int y, int w, int h,
                                       int width, int height) {
    // Only 4-byte pixels are read and every size must be at least 1; the output is created in
    // format 1.
    if (w < 1 || h < 1 || width < 1 || height < 1 || source.getBytesPerPixel() != 4) return nullptr;
    auto out = renderer.createSurface();
    if (!out || out->create(width, height, 1, 0)) return nullptr;
    Image image;
    image.width = w;
    image.height = h;
    image.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    source.lock();
    for (int row = 0; row < h; ++row) {
        const std::uint8_t* line = source.getLine(y + row);
        if (!line) return nullptr;
        std::memcpy(&image.pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(w)], line + std::size_t(x) * 4,
                    static_cast<std::size_t>(w) * 4);
    }
    // Each direction halves only while it is still more than twice the target, e.g. 1000 columns
    // to 200: 1000 → 500 → 250, then 400 ≥ 250 stops it and the bilinear pass goes 250 → 200.
    while (width * 2 < image.width || height * 2 < image.height)
        image = halve(image, width * 2 < image.width, height * 2 < image.height);
    out->lock();
    for (int ty = 0; ty < height; ++ty) {
        const std::int64_t v = sourceCoordinate(ty, height, image.height);
        const int sy = static_cast<int>(v >> 16), fy = static_cast<int>(v & 0xFFFF);
        auto* line = reinterpret_cast<std::uint32_t*>(out->getLine(ty));
        for (int tx = 0; tx < width; ++tx) {
            const std::int64_t u = sourceCoordinate(tx, width, image.width);
            const int sx = static_cast<int>(u >> 16), fx = static_cast<int>(u & 0xFFFF);
            const std::uint32_t p00 = image.at(sx, sy), p10 = image.at(sx + 1, sy);
            const std::uint32_t p01 = image.at(sx, sy + 1), p11 = image.at(sx + 1, sy + 1);
            std::uint32_t pixel = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const std::int64_t top = byteOf(p00, shift) * std::int64_t(65536 - fx) + byteOf(p10, shift) * std::int64_t(fx);
                const std::int64_t bottom = byteOf(p01, shift) * std::int64_t(65536 - fx) + byteOf(p11, shift) * std::int64_t(fx);
                // The horizontal weights give a 16.16 value per row, the vertical ones make it 32
                // fractional bits, and adding 2^31 before the shift rounds to nearest; the largest
                // sum, about 255 · 2^32, fits in 64 bits.
                const std::int64_t value = (top * (65536 - fy) + bottom * fy + (std::int64_t(1) << 31)) >> 32;
                pixel |= static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, 0, 255)) << shift;
            }
            line[tx] = pixel;
        }
    }
    out->padEdges();
    return out;
}

}  // namespace selvane
