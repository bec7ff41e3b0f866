#include "render/CJpg.h"

#include "render/ISurface.h"
#include "render/ImageLimits.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace selvane {

namespace {

// Decoder working memory limit: a progressive image keeps every coefficient,
// so a crafted header could otherwise ask for gigabytes before any pixel.
constexpr long kMaxDecoderMemory = 1L << 30;

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void jumpOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Corrupt-data warnings (extraneous bytes before a marker and the like) are
// common in real files that display fine and are ignored; running out of data
// is not, because the decoder would pad the rest of the picture with grey.
void onMessage(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void printNothing(j_common_ptr) {}

struct Decompressor {
    jpeg_decompress_struct info{};
    ErrorManager error{};
    Decompressor()
    {
        info.err = jpeg_std_error(&error.base);
        error.base.error_exit = jumpOnError;
        error.base.emit_message = onMessage;
        error.base.output_message = printNothing;
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }
};

// The functions that call setjmp hold no objects with destructors, so a
// longjmp out of libjpeg skips nothing that needs unwinding.
bool readHeader(Decompressor& d, std::span<const std::uint8_t> bytes)
{
    if (setjmp(d.error.jump))
        return true;
    jpeg_create_decompress(&d.info);
    d.info.mem->max_memory_to_use = kMaxDecoderMemory;
    jpeg_mem_src(&d.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d.info, TRUE);
    return false;
}

bool startDecoding(Decompressor& d, J_COLOR_SPACE outputSpace)
{
    if (setjmp(d.error.jump))
        return true;
    d.info.out_color_space = outputSpace;
    jpeg_start_decompress(&d.info);
    return false;
}

bool readRows(Decompressor& d, std::uint8_t* const* rows, unsigned count)
{
    if (setjmp(d.error.jump))
        return true;
    while (d.info.output_scanline < count) {
        JSAMPROW row = rows[d.info.output_scanline];
        if (jpeg_read_scanlines(&d.info, &row, 1) != 1)
            return true;
    }
    jpeg_finish_decompress(&d.info);
    return false;
}

bool hasJpegSignature(std::span<const std::uint8_t> bytes)
{
    return bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8;
}

// Besides the side limit, the file must be large enough to give every 8 × 8
// block of its full-resolution component at least one bit, the tightest any
// complete JPEG can be (a DC-only progressive scan with a one-symbol code).
// A 200-byte header announcing 16384 × 16384 pixels is refused before its
// 1 GB surface is made rather than after.
bool sizeAllowed(const Decompressor& d, std::size_t fileSize)
{
    const std::uint64_t pixels = std::uint64_t(d.info.image_width) * d.info.image_height;
    return d.info.image_width > 0 && d.info.image_height > 0 && imageSizeAllowed(d.info.image_width, d.info.image_height)
           && pixels / 512 <= fileSize;
}

}  // namespace

bool CJpg::load(ISurface& surface, std::span<const std::uint8_t> bytes)
{
    return decode(surface, bytes, {});
}

bool CJpg::decode(ISurface& surface, std::span<const std::uint8_t> colour, std::span<const std::uint8_t> alpha)
{
    if (!hasJpegSignature(colour))
        return true;
    const bool withAlpha = !alpha.empty();
    std::vector<std::uint8_t> plane;
    unsigned alphaWidth = 0;
    unsigned alphaHeight = 0;
    if (withAlpha) {
        if (!hasJpegSignature(alpha))
            return true;
        Decompressor d;
        if (readHeader(d, alpha) || !sizeAllowed(d, alpha.size()) || d.info.num_components != 1)
            return true;
        if (startDecoding(d, JCS_GRAYSCALE) || d.info.output_components != 1)
            return true;
        alphaWidth = d.info.output_width;
        alphaHeight = d.info.output_height;
        plane.resize(std::size_t(alphaWidth) * alphaHeight);
        std::vector<std::uint8_t*> rows(alphaHeight);
        for (unsigned y = 0; y < alphaHeight; ++y)
            rows[y] = plane.data() + std::size_t(y) * alphaWidth;
        if (readRows(d, rows.data(), alphaHeight))
            return true;
    }

    Decompressor d;
    if (readHeader(d, colour) || !sizeAllowed(d, colour.size()))
        return true;
    int format;
    J_COLOR_SPACE outputSpace;
    if (d.info.num_components == 3 && (d.info.jpeg_color_space == JCS_YCbCr || d.info.jpeg_color_space == JCS_RGB)) {
        format = withAlpha ? SurfaceFormatAlpha : SurfaceFormatOpaque;
        outputSpace = JCS_EXT_BGRA;
    } else if (d.info.num_components == 1 && !withAlpha) {
        format = SurfaceFormatPlane;
        outputSpace = JCS_GRAYSCALE;
    } else {
        return true;
    }
    if (startDecoding(d, outputSpace))
        return true;
    const unsigned width = d.info.output_width;
    const unsigned height = d.info.output_height;
    // The alpha plane is read pixel for pixel beside the colour rows, so it
    // must be exactly as large.
    if (withAlpha && (alphaWidth != width || alphaHeight != height))
        return true;
    if (surface.create(int(width), int(height), format, 0))
        return true;
    surface.lock();
    if (std::size_t(surface.getBytesPerPixel()) * width != std::size_t(d.info.output_components) * width)
        return true;
    std::vector<std::uint8_t*> rows(height);
    for (unsigned y = 0; y < height; ++y) {
        rows[y] = surface.getLine(int(y));
        if (!rows[y])
            return true;
    }
    if (readRows(d, rows.data(), height))
        return true;
    if (withAlpha) {
        for (unsigned y = 0; y < height; ++y) {
            const std::uint8_t* a = plane.data() + std::size_t(y) * width;
            std::uint8_t* p = rows[y];
            for (unsigned x = 0; x < width; ++x)
                p[std::size_t(x) * 4 + 3] = a[x];
        }
    }
    surface.padEdges();
    return false;
}

}  // namespace selvane
