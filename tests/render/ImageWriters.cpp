/*
 * Builds image files in memory for the loader tests. writePng drives libpng with a write callback
 * that appends to a byte vector, and writeJpeg uses libjpeg's memory destination and copies the
 * result out. writePsd lays out a Photoshop file by hand, big-endian through put16 and put32, with
 * an optional layer section from layerSection. Both the image data and the layers go through
 * encodeRows, which stores planes raw or packed with packBits.
 */
#include "ImageWriters.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <stdexcept>

#include <jpeglib.h>

namespace selvane::test {

namespace {

// libpng's write callback: png_set_write_fn stores the output vector as the io pointer, and each
// chunk of bytes is appended to it.
void appendToBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing is buffered outside the vector, so flushing has nothing to do.
void flushNothing(png_structp) {}

// Writes big-endian: 0x1234 becomes 0x12, 0x34; put32 writes the high half first.
void put16(Bytes& out, unsigned value)
{
    out.push_back(std::uint8_t(value >> 8));
    out.push_back(std::uint8_t(value));
}

void put32(Bytes& out, std::uint32_t value)
{
    put16(out, value >> 16);
    put16(out, value & 0xFFFF);
}

}  // namespace

Bytes writePng(const PngRecipe& recipe)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng longjmps here on any error after this point; the structs are then freed and the
    // failure becomes an exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("writePng failed");
    }
    png_set_write_fn(png, &out, appendToBytes, flushNothing);
    png_set_IHDR(png, info, recipe.width, recipe.height, recipe.depth, recipe.colorType,
                 recipe.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Palette bytes are grouped in r, g, b triples, and a trailing one or two bytes are dropped,
    // so 7 bytes make 2 entries.
    for (std::size_t i = 0; i + 2 < recipe.palette.size(); i += 3)
        palette.push_back({recipe.palette[i], recipe.palette[i + 1], recipe.palette[i + 2]});
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!recipe.paletteAlpha.empty())
        png_set_tRNS(png, info, recipe.paletteAlpha.data(), int(recipe.paletteAlpha.size()), nullptr);
    std::vector<png_text> texts;
    for (const auto& [key, value] : recipe.texts) {
        png_text text{};
        text.compression = PNG_TEXT_COMPRESSION_NONE;
        text.key = const_cast<char*>(key.c_str());
        text.text = const_cast<char*>(value.c_str());
        texts.push_back(text);
    }
    if (!texts.empty())
        png_set_text(png, info, texts.data(), int(texts.size()));
    png_write_info(png, info);
    // Row size comes from the header; for example, a grey image 2 wide at depth 8 has 2-byte rows,
    // and samples must hold height such rows.
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows;
    for (int y = 0; y < recipe.height; ++y)
        rows.push_back(const_cast<png_bytep>(recipe.samples.data() + std::size_t(y) * rowBytes));
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes writeJpeg(int width, int height, int components, const Bytes& samples, int quality, bool progressive)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // The library allocates buffer and sets size by the end of compression; the buffer is copied
    // out and freed below.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    // Any component count other than 1 or 3 is declared CMYK.
    info.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
    // jpeg_set_defaults reads in_color_space, so it must come after that field is set.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // The samples are interleaved, so row y starts at y × width × components.
        JSAMPROW row = const_cast<JSAMPROW>(samples.data() + std::size_t(info.next_scanline) * width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Example: {5, 5, 5, 7, 8} packs to {254, 5, 1, 7, 8}. The run of 3 gets header 257 − 3 = 254,
// then the literal of 2 gets header 1. A literal stops before two equal bytes so they can open a
// run, and a lone byte is a literal of 1.
Bytes packBits(const std::uint8_t* row, std::size_t length)
{
    Bytes out;
    std::size_t i = 0;
    while (i < length) {
        std::size_t run = 1;
        while (i + run < length && run < 129 && row[i + run] == row[i])
            ++run;
        if (run >= 2) {
            out.push_back(std::uint8_t(257 - run));
            out.push_back(row[i]);
            i += run;
            continue;
        }
        std::size_t literal = 1;
        while (i + literal < length && literal < 128
               && !(i + literal + 1 < length && row[i + literal] == row[i + literal + 1]))
            ++literal;
        out.push_back(std::uint8_t(literal - 1));
        out.insert(out.end(), row + i, row + i + literal);
        i += literal;
    }
    return out;
}

namespace {

// Channel rows, raw or packed, with the packed form's row length table first.
Bytes encodeRows(const std::vector<const Bytes*>& planes, int width, int height, int compression)
{
    Bytes out;
    if (compression == 0) {
        for (const Bytes* plane : planes)
            out.insert(out.end(), plane->begin(), plane->end());
        return out;
    }
    std::vector<Bytes> rows;
    for (const Bytes* plane : planes)
        for (int y = 0; y < height; ++y)
            rows.push_back(packBits(plane->data() + std::size_t(y) * width, std::size_t(width)));
    for (const auto& row : rows)
        put16(out, unsigned(row.size()));
    for (const auto& row : rows)
        out.insert(out.end(), row.begin(), row.end());
    return out;
}

// Builds the layer and mask section. Each layer's record holds its bounds, channel count, each
// channel's id and data length, blend key, opacity and extra data. Each channel's data, a
// compression word followed by its rows, goes into a separate buffer placed after all the records.
Bytes layerSection(const std::vector<PsdLayerRecipe>& layers)
{
    Bytes records, data;
    for (const auto& layer : layers) {
        put32(records, std::uint32_t(layer.top));
        put32(records, std::uint32_t(layer.left));
        put32(records, std::uint32_t(layer.bottom));
        put32(records, std::uint32_t(layer.right));
        put16(records, unsigned(layer.channels.size()));
        for (const auto& [id, plane] : layer.channels) {
            Bytes channel;
            put16(channel, unsigned(layer.compression));
            const Bytes rows = encodeRows({&plane}, layer.right - layer.left, layer.bottom - layer.top, layer.compression);
            channel.insert(channel.end(), rows.begin(), rows.end());
            // Negative ids are stored as 16-bit two's complement, so −1 becomes 0xFFFF and −2
            // becomes 0xFFFE.
            put16(records, unsigned(id) & 0xFFFF);
            put32(records, std::uint32_t(channel.size()));
            data.insert(data.end(), channel.begin(), channel.end());
        }
        records.insert(records.end(), {'8', 'B', 'I', 'M'});
        records.insert(records.end(), layer.blendKey.begin(), layer.blendKey.end());
        records.insert(records.end(), {std::uint8_t(layer.opacity), 0, 0, 0});
        Bytes extra;
        // Extra data holds the mask record's length and bytes, then the blending ranges, then the
        // name with its length byte. The parts before the name are 4, then 0 or 20, then 4 and 8
        // bytes long, so padding the whole vector only pads after the name.
        put32(extra, layer.withMaskData ? 20 : 0);
        if (layer.withMaskData)
            extra.insert(extra.end(), 20, 0x5A);
        put32(extra, 8);   // blending ranges
        extra.insert(extra.end(), {0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF});
        extra.push_back(std::uint8_t(layer.name.size()));
        extra.insert(extra.end(), layer.name.begin(), layer.name.end());
        while (extra.size() % 4 != 0)   // length byte and name fill a multiple of 4
            extra.push_back(0);
        if (layer.withTaggedBlock) {
            extra.insert(extra.end(), {'8', 'B', 'I', 'M', 'l', 'u', 'n', 'i'});
            put32(extra, 4);
            extra.insert(extra.end(), {0, 0, 0, 0});
        }
        put32(records, std::uint32_t(extra.size()));
        records.insert(records.end(), extra.begin(), extra.end());
    }
    Bytes info;
    put16(info, unsigned(layers.size()));
    info.insert(info.end(), records.begin(), records.end());
    info.insert(info.end(), data.begin(), data.end());
    // The layer info is padded to an even length before its own length is written.
    if (info.size() % 2)
        info.push_back(0);
    Bytes section;
    put32(section, std::uint32_t(info.size()));
    section.insert(section.end(), info.begin(), info.end());
    put32(section, 0);   // global layer mask information
    return section;
}

}  // namespace

Bytes writePsd(const PsdRecipe& recipe)
{
    // The header holds the signature, version 1, six reserved zero bytes, channel count, height,
    // width, depth and colour mode.
    Bytes out = {'8', 'B', 'P', 'S'};
    put16(out, 1);
    out.insert(out.end(), 6, 0);
    put16(out, unsigned(recipe.channels.size()));
    put32(out, std::uint32_t(recipe.height));
    put32(out, std::uint32_t(recipe.width));
    put16(out, unsigned(recipe.depth));
    put16(out, unsigned(recipe.colourMode));
    put32(out, 0);   // colour mode data
    put32(out, 6);   // image resources, skipped by length
    out.insert(out.end(), {'8', 'B', 'I', 'M', 0, 0});
    // With no layers the section is empty and its length is 0.
    const Bytes layers = recipe.layers.empty() ? Bytes() : layerSection(recipe.layers);
    put32(out, std::uint32_t(layers.size()));
    out.insert(out.end(), layers.begin(), layers.end());
    put16(out, unsigned(recipe.compression));
    std::vector<const Bytes*> planes;
    for (const auto& channel : recipe.channels)
        planes.push_back(&channel);
    const Bytes rows = encodeRows(planes, recipe.width, recipe.height, recipe.compression);
    out.insert(out.end(), rows.begin(), rows.end());
    return out;
}

}  // namespace selvane::test
