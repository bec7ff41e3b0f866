/*
 * Decodes PNG bytes held in memory into an ISurface, reads a PNG's tEXt comments without libpng,
 * and encodes a surface back into PNG bytes. Loading first checks the signature, the IHDR position
 * and that every chunk up to IEND is present. readHeader then picks the transforms and surface
 * format, a deflate bound rejects oversized claims, and libpng decodes straight into the locked
 * surface's rows. libpng errors longjmp back into the small setjmp helpers, which return true;
 * every public function also returns true on failure.
 */
#include "render/CPng.h"

#include "render/ISurface.h"
#include "render/ImageLimits.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace selvane {

namespace {

// The io pointer for readFromMemory; position counts consumed bytes and never passes size.
struct MemoryReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // Written as a subtraction so position + length cannot overflow; png_error does not return,
    // since jumpOnError longjmps.
    if (length > reader->size - reader->position)
        png_error(png, "truncated");
    std::memcpy(out, reader->data + reader->position, length);
    reader->position += length;
}

void writeToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    // Appends, so bytes already in `out` are kept ahead of the new PNG.
    out->insert(out->end(), data, data + length);
}

void flushNothing(png_structp) {}

// libpng reports errors by longjmp to the set-up point; the default handler
// would also print to stderr, which a damaged game file must not do.
[[noreturn]] void jumpOnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

struct ReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ReadStructs()
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpOnError, ignoreWarning);
        // info is only created when png exists, so a null info covers both failures, which is the
        // one check load and save make.
        if (png)
            info = png_create_info_struct(png);
    }
    ~ReadStructs() { png_destroy_read_struct(&png, &info, nullptr); }
};

struct WriteStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    WriteStructs()
    {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpOnError, ignoreWarning);
        if (png)
            info = png_create_info_struct(png);
    }
    ~WriteStructs() { png_destroy_write_struct(&png, &info); }
};

struct Header {
    png_uint_32 width;
    png_uint_32 height;
    int format;
    png_size_t rowBytes;
    png_size_t fileRowBytes;  // a row as stored, before the transforms
};

// The functions that call setjmp hold no objects with destructors, so a
// longjmp out of libpng skips nothing that needs unwinding.
bool readHeader(png_structp png, png_infop info, Header& header)
{
    // jumpOnError's png_longjmp lands here with a nonzero value, turning any libpng error in
    // png_read_info or the transform setup into a failure.
    if (setjmp(png_jmpbuf(png)))
        return true;
    png_read_info(png, info);
    // Taken before png_read_update_info, so it is the stored row: 8-bit RGB of width 100 gives 300
    // bytes.
    header.fileRowBytes = png_get_rowbytes(png, info);
    const int colorType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
        if (depth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        header.format = SurfaceFormatPlane;
        break;
    case PNG_COLOR_TYPE_RGB:
        // RGB gains a 0xFF byte after each pixel, giving the 4-byte layout of format 1.
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        header.format = SurfaceFormatOpaque;
        break;
    case PNG_COLOR_TYPE_PALETTE:
        png_set_palette_to_rgb(png);
        // A tRNS chunk becomes a real alpha channel; without it the palette expands to RGB plus
        // the 0xFF filler.
        if (png_get_valid(png, info, PNG_INFO_tRNS)) {
            png_set_tRNS_to_alpha(png);
            header.format = SurfaceFormatAlpha;
        } else {
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
            header.format = SurfaceFormatOpaque;
        }
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        png_set_gray_to_rgb(png);
        header.format = SurfaceFormatAlpha;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        header.format = SurfaceFormatAlpha;
        break;
    default:
        return true;
    }
    // 16-bit channels keep only their high byte.
    if (depth == 16)
        png_set_strip_16(png);
    // Colour formats are stored in the surface as B, G, R(, A); the grey plane needs no swap.
    if (header.format != SurfaceFormatPlane)
        png_set_bgr(png);
    // Lets png_read_image run every interlace pass into the same full-size rows.
    png_set_interlace_handling(png);
    // Applies the transforms so rowBytes below is the output row: width 100 RGB now gives 400.
    png_read_update_info(png, info);
    header.width = png_get_image_width(png, info);
    header.height = png_get_image_height(png, info);
    header.rowBytes = png_get_rowbytes(png, info);
    return false;
}

bool readRows(png_structp png, png_infop info, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return true;
    png_read_image(png, rows);
    png_read_end(png, info);
    return false;
}

bool writeImage(png_structp png, png_infop info, ISurface& surface, int level, png_textp texts, int textCount,
                png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return true;
    // Any format other than 1 or 2 is written as grey.
    const int format = surface.getFormat();
    const int colorType = format == SurfaceFormatOpaque  ? PNG_COLOR_TYPE_RGB
                          : format == SurfaceFormatAlpha ? PNG_COLOR_TYPE_RGB_ALPHA
                                                         : PNG_COLOR_TYPE_GRAY;
    png_set_IHDR(png, info, png_uint_32(surface.getWidth()), png_uint_32(surface.getHeight()), 8, colorType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, level);
    if (textCount > 0)
        png_set_text(png, info, texts, textCount);
    png_write_info(png, info);
    if (format != SurfaceFormatPlane)
        png_set_bgr(png);
    // Opaque surface pixels are 4 bytes; this tells libpng to drop the byte after R, G, B so an
    // RGB file is written.
    if (format == SurfaceFormatOpaque)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_write_image(png, rows);
    png_write_end(png, info);
    return false;
}

std::uint32_t bigEndian32(const std::uint8_t* p)
{
    // Bytes 00 00 00 0D give 13.
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

}  // namespace

namespace {

// The compressed image data: the sum of the IDAT chunks' lengths.
std::size_t imageDataBytes(std::span<const std::uint8_t> bytes)
{
    std::size_t total = 0;
    // Chunks begin after the 8-byte signature; each is length, type, data and CRC, so length + 12
    // bytes: a 13-byte IHDR at 8 moves on to 33.
    for (std::size_t position = 8; bytes.size() - position >= 12;) {
        const std::uint32_t length = bigEndian32(bytes.data() + position);
        // A chunk running past the end stops the sum, so the loop never reads beyond the buffer.
        if (length > bytes.size() - position - 12)
            break;
        if (std::memcmp(bytes.data() + position + 4, "IDAT", 4) == 0)
            total += length;
        position += std::size_t(length) + 12;
    }
    return total;
}

// Every chunk up to IEND must lie inside the file. libpng allocates a text
// chunk's announced length before reading it, so without this a 60-byte file
// announcing a 1 GB comment costs 1 GB of memory before the read fails.
bool chunksComplete(std::span<const std::uint8_t> bytes)
{
    std::size_t position = 8;
    while (bytes.size() - position >= 12) {
        const std::uint32_t length = bigEndian32(bytes.data() + position);
        if (length > bytes.size() - position - 12)
            return false;
        if (std::memcmp(bytes.data() + position + 4, "IEND", 4) == 0)
            return true;
        position += std::size_t(length) + 12;
    }
    // No IEND among complete chunks, including an empty chunk list, fails.
    return false;
}

}  // namespace

bool CPng::load(ISurface& surface, std::span<const std::uint8_t> bytes)
{
    // 16 bytes hold the signature plus the first chunk's length and type; IHDR must be that first
    // chunk.
    if (bytes.size() < 16 || png_sig_cmp(bytes.data(), 0, 8) != 0 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0
        || !chunksComplete(bytes))
        return true;
    ReadStructs structs;
    if (!structs.info)
        return true;
    MemoryReader reader{bytes.data(), bytes.size(), 0};
    png_set_read_fn(structs.png, &reader, readFromMemory);
    // libpng errors out on a width or height above kMaxImageSide.
    png_set_user_limits(structs.png, png_uint_32(kMaxImageSide), png_uint_32(kMaxImageSide));
    Header header{};
    if (readHeader(structs.png, structs.info, header))
        return true;
    // Deflate expands at most about 1032 times, so the compressed data bounds
    // the rows it can hold: a tiny file declaring a huge image is refused
    // before its pixels are allocated.
    const std::uint64_t storedBytes = std::uint64_t(header.height) * (header.fileRowBytes + 1);
    // Each stored row carries one filter byte. A 1000 × 1000 RGB image stores 1000 × 3001 =
    // 3,001,000 bytes, so its IDAT chunks must total at least 2907 bytes.
    if (storedBytes > std::uint64_t(imageDataBytes(bytes)) * 1032 + 1024)
        return true;
    // A nonzero result from create is a failure.
    if (surface.create(int(header.width), int(header.height), header.format, 0))
        return true;
    // Locked before getLine so the row pointers are valid while libpng writes into them.
    surface.lock();
    // The transforms above must yield exactly the surface's row layout; any
    // other combination would overrun the rows.
    if (header.rowBytes != std::size_t(surface.getBytesPerPixel()) * header.width)
        return true;
    // The rows point straight into the surface, so libpng decodes in place with no copy.
    std::vector<png_bytep> rows(header.height);
    for (png_uint_32 y = 0; y < header.height; ++y) {
        rows[y] = surface.getLine(int(y));
        if (!rows[y])
            return true;
    }
    if (readRows(structs.png, structs.info, rows.data()))
        return true;
    // Runs only after every row is filled.
    surface.padEdges();
    return false;
}

bool CPng::readComments(std::span<const std::uint8_t> bytes, std::map<std::string, std::string>& comments)
{
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0)
        return true;
    std::size_t position = 8;
    for (;;) {
        // At least the length and type must remain.
        if (bytes.size() - position < 8)
            return true;
        const std::uint32_t length = bigEndian32(bytes.data() + position);
        const std::uint8_t* type = bytes.data() + position + 4;
        position += 8;
        // IEND ends the walk successfully even without its CRC.
        if (std::memcmp(type, "IEND", 4) == 0)
            return false;
        // The data and its 4-byte CRC must both fit; subtractions keep this free of overflow.
        if (length > bytes.size() - position || bytes.size() - position - length < 4)
            return true;
        if (std::memcmp(type, "tEXt", 4) == 0) {
            const char* text = reinterpret_cast<const char*>(bytes.data() + position);
            // The keyword ends at the first NUL and the value runs to the next NUL or the chunk
            // end: "Title\0Hi" with length 8 gives "Title" and "Hi". Without a NUL the value is
            // empty.
            const std::size_t keywordLength = strnlen(text, length);
            std::string keyword(text, keywordLength);
            std::string value;
            if (keywordLength < length) {
                const char* valueStart = text + keywordLength + 1;
                value.assign(valueStart, strnlen(valueStart, length - keywordLength - 1));
            }
            comments[keyword] = std::move(value);
        }
        position += std::size_t(length) + 4;
    }
}

bool CPng::save(ISurface& surface, std::vector<std::uint8_t>& out, int level,
                const std::map<std::string, std::string>& comments)
{
    // A surface with no pixels is refused before any libpng state is made.
    if (surface.getWidth() <= 0 || surface.getHeight() <= 0)
        return true;
    WriteStructs structs;
    if (!structs.info)
        return true;
    png_set_write_fn(structs.png, &out, writeToVector, flushNothing);
    std::vector<png_text> texts;
    texts.reserve(comments.size());
    for (const auto& [keyword, value] : comments) {
        png_text text{};
        text.compression = PNG_TEXT_COMPRESSION_NONE;
        // png_text takes non-const pointers; they point into `comments`, which must stay unchanged
        // until the write ends.
        text.key = const_cast<char*>(keyword.c_str());
        text.text = const_cast<char*>(value.c_str());
        text.text_length = value.size();
        texts.push_back(text);
    }
    // Locked so getLine returns the pixel rows libpng reads from.
    surface.lock();
    std::vector<png_bytep> rows(std::size_t(surface.getHeight()));
    for (int y = 0; y < surface.getHeight(); ++y) {
        rows[std::size_t(y)] = surface.getLine(y);
        if (!rows[std::size_t(y)])
            return true;
    }
    return writeImage(structs.png, structs.info, surface, level, texts.data(), int(texts.size()), rows.data());
}

bool CPng::save(ISurface& surface, std::vector<std::uint8_t>& out, int level)
{
    // Writes the image with no tEXt chunks.
    return save(surface, out, level, {});
}

}  // namespace selvane
