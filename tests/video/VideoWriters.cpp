/*
 * Builds test video files in memory: MJA streams from JPEG frames, flat colour or grey JPEGs, and
 * Ogg Theora clips encoded with libtheora. writeTheora fills the stream information from a recipe
 * and writes the header packets onto their own pages. It then encodes one frame per luma and packs
 * the packets into Ogg pages appended to one buffer. With no lumas the result holds headers only.
 */
#include "VideoWriters.h"

#include <cstring>

#include <ogg/ogg.h>
#include <theora/theoraenc.h>

#include "../render/ImageWriters.h"

namespace selvane::test {
namespace {

// Little-endian: 0x01020304 is written as 04 03 02 01.
void putWord(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void append(Bytes& out, const unsigned char* data, long size) { out.insert(out.end(), data, data + size); }

// A forced flush emits a page even when it is not full; pageout emits only pages that libogg
// considers complete, so the data can share pages.
void flushPages(ogg_stream_state& stream, Bytes& out, bool force) {
    ogg_page page;
    while (force ? ogg_stream_flush(&stream, &page) : ogg_stream_pageout(&stream, &page)) {
        append(out, page.header, page.header_len);
        append(out, page.body, page.body_len);
    }
}

}  // namespace

Bytes writeMja(std::uint32_t fps, const std::vector<MjaFrame>& frames, bool withAlpha, std::uint8_t flags) {
    // "MJA" and a flag byte whose bit 0 marks alpha, then the rate, then per frame a
    // length-prefixed colour JPEG and, with alpha, a length-prefixed alpha JPEG.
    Bytes out = {'M', 'J', 'A', static_cast<std::uint8_t>(flags | (withAlpha ? 1 : 0))};
    putWord(out, fps);
    for (const MjaFrame& frame : frames) {
        putWord(out, static_cast<std::uint32_t>(frame.colour.size()));
        out.insert(out.end(), frame.colour.begin(), frame.colour.end());
        if (withAlpha) {
            putWord(out, static_cast<std::uint32_t>(frame.alpha.size()));
            out.insert(out.end(), frame.alpha.begin(), frame.alpha.end());
        }
    }
    return out;
}

Bytes flatJpeg(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Bytes samples;
    for (int i = 0; i < width * height; ++i) samples.insert(samples.end(), {r, g, b});
    return writeJpeg(width, height, 3, samples, 100);
}

Bytes flatGreyJpeg(int width, int height, std::uint8_t value) {
    return writeJpeg(width, height, 1, Bytes(std::size_t(width) * height, value), 100);
}

Bytes writeTheora(const TheoraRecipe& recipe) {
    th_info info;
    th_info_init(&info);
    info.pic_width = recipe.width;
    info.pic_height = recipe.height;
    // The coded frame is rounded up to a multiple of 16 that covers the offset plus the picture:
    // picX 8 and width 12 give (20 + 15) & ~15 = 32.
    info.frame_width = (recipe.picX + recipe.width + 15) & ~15;
    info.frame_height = (recipe.picY + recipe.height + 15) & ~15;
    info.pic_x = recipe.picX;
    info.pic_y = recipe.picY;
    info.fps_numerator = recipe.fpsNumerator;
    info.fps_denominator = recipe.fpsDenominator;
    info.aspect_numerator = info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = static_cast<th_pixel_fmt>(recipe.pixelFormat);
    info.target_bitrate = 0;
    info.quality = 63;
    // A shift of 6 leaves room for up to 64 frames after each key frame in the granule position.
    info.keyframe_granule_shift = 6;
    th_enc_ctx* encoder = th_encode_alloc(&info);
    Bytes out;
    if (!encoder) return out;
    int keyframeEvery = recipe.keyframeEvery;
    th_encode_ctl(encoder, TH_ENCCTL_SET_KEYFRAME_FREQUENCY_FORCE, &keyframeEvery, sizeof(keyframeEvery));
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1234);
    th_comment comment;
    th_comment_init(&comment);
    ogg_packet packet;
    bool first = true;
    while (th_encode_flushheader(encoder, &comment, &packet) > 0) {
        ogg_stream_packetin(&stream, &packet);
        // The first header alone on the beginning-of-stream page.
        if (first) flushPages(stream, out, true);
        first = false;
    }
    // Flushes the remaining headers so the first frame's data starts on a fresh page.
    flushPages(stream, out, true);

    // 4:4:4 keeps full chroma, 4:2:2 halves it across and 4:2:0 halves it both ways: a 16×16 frame
    // in 4:2:0 has 8×8 chroma planes.
    const int xShift = recipe.pixelFormat == TH_PF_444 ? 0 : 1;
    const int yShift = recipe.pixelFormat == TH_PF_420 ? 1 : 0;
    const int fw = static_cast<int>(info.frame_width), fh = static_cast<int>(info.frame_height);
    const int cw = fw >> xShift, ch = fh >> yShift;
    // The chroma planes are filled once and shared by every frame; only the luma plane is redrawn.
    Bytes y(std::size_t(fw) * fh), cb(std::size_t(cw) * ch, recipe.chromaBlue), cr(std::size_t(cw) * ch, recipe.chromaRed);
    for (std::size_t i = 0; i < recipe.lumas.size(); ++i) {
        // Black around the picture, the frame's luma inside it.
        std::memset(y.data(), 16, y.size());
        for (int row = 0; row < recipe.height; ++row) {
            std::uint8_t* line = y.data() + std::size_t(recipe.picY + row) * fw + recipe.picX;
            if (!recipe.movingRamp) std::memset(line, recipe.lumas[i], recipe.width);
            else
                for (int x = 0; x < recipe.width; ++x) line[x] = static_cast<std::uint8_t>(x * 3 + row * 2 + i * 8);
        }
        th_ycbcr_buffer buffer;
        buffer[0] = {fw, fh, fw, y.data()};
        buffer[1] = {cw, ch, cw, cb.data()};
        buffer[2] = {cw, ch, cw, cr.data()};
        th_encode_ycbcr_in(encoder, buffer);
        // The end-of-stream flag is raised with the last frame so the encoder marks its final
        // packet.
        const int last = i + 1 == recipe.lumas.size() ? 1 : 0;
        while (th_encode_packetout(encoder, last, &packet) > 0) ogg_stream_packetin(&stream, &packet);
        flushPages(stream, out, false);
    }
    flushPages(stream, out, true);
    ogg_stream_clear(&stream);
    th_comment_clear(&comment);
    th_encode_free(encoder);
    th_info_clear(&info);
    return out;
}

}  // namespace selvane::test
