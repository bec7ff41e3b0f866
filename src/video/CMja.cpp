#include "video/CMja.h"

#include <algorithm>
#include <cstring>

#include "files/File.h"
#include "render/ISurface.h"

namespace selvane {
namespace {

bool readWord(CFile& stream, std::uint32_t& value) {
    std::uint8_t bytes[4];
    if (stream.read(bytes, 4) != 4) return true;
    value = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
            std::uint32_t(bytes[3]) << 24;
    return false;
}

// A JPEG can hardly be larger than its uncompressed pixels; a frame that
// claims more is damaged, and refusing it keeps the buffers bounded by what
// the image size limit allows.
constexpr std::uint32_t kMaxFrameBytes = 256u << 20;

// The width and height in the frame header of the JPEG at `position`, found
// by walking its marker segments; true when there is none within `size`.
bool readJpegSize(CFile& stream, std::int64_t position, std::uint32_t size, std::uint32_t& width, std::uint32_t& height) {
    std::int64_t at = position + 2;  // after the start-of-image marker
    const std::int64_t end = position + size;
    std::uint8_t segment[9];
    while (at + 4 <= end) {
        if (stream.seek(at, SEEK_SET) != 0 || stream.read(segment, 4) != 4 || segment[0] != 0xFF) return true;
        const std::uint8_t marker = segment[1];
        const std::uint32_t length = std::uint32_t(segment[2]) << 8 | segment[3];
        // SOF0-SOF15 except DHT (C4), JPG (C8) and DAC (CC) carry the size.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (at + 9 > end || stream.read(segment + 4, 5) != 5) return true;
            height = std::uint32_t(segment[5]) << 8 | segment[6];
            width = std::uint32_t(segment[7]) << 8 | segment[8];
            return false;
        }
        if (marker == 0xDA || length < 2) return true;  // image data before any frame header
        at += 2 + length;
    }
    return true;
}

}  // namespace

bool CMja::open(std::shared_ptr<ISurface> target, std::shared_ptr<CFile> stream, bool loop) {
    m_target = std::move(target);
    m_stream = std::move(stream);
    m_loop = loop;
    m_start = 0;
    m_frameDuration = 0.0f;
    m_frames.clear();
    m_shown = -1;
    if (!m_target || !m_stream || readIndex()) {
        m_frames.clear();
        return true;
    }
    // The first picture at once, so that the layer has its size before the
    // first draw; a file whose first frame does not decode (a damaged JPEG,
    // an alpha plane of another size) is not this format's.
    if (decodeFrame(0)) {
        m_frameDuration = 0.0f;
        m_frames.clear();
        return true;
    }
    return false;
}

bool CMja::readIndex() {
    CFile& stream = *m_stream;
    if (stream.seek(0, SEEK_SET) != 0) return true;
    char magic[4];
    if (stream.read(magic, 4) != 4 || std::memcmp(magic, "MJA", 3) != 0) return true;
    m_flags = static_cast<std::uint8_t>(magic[3]);
    std::uint32_t fps = 0;
    if (readWord(stream, fps) || !frameRateAllowed(fps)) return true;
    const std::int64_t size = stream.getSize();
    if (size < 0) return true;
    const bool withAlpha = (m_flags & 1) != 0;
    std::uint32_t largestColour = 0, largestAlpha = 0;
    std::uint32_t colourSize = 0;
    // Frames run to the end of the file; bytes too few for a size word mean
    // a cut file.
    while (stream.tell() != size) {
        if (readWord(stream, colourSize)) return true;
        Frame frame;
        frame.position = stream.tell();
        frame.colourSize = colourSize;
        // Every size is checked against the bytes the file really has, so a
        // cut or damaged file is refused here rather than read past its end.
        if (colourSize == 0 || colourSize > kMaxFrameBytes || frame.position + colourSize > size) return true;
        if (stream.seek(colourSize, SEEK_CUR) != 0) return true;
        if (withAlpha) {
            if (readWord(stream, frame.alphaSize)) return true;
            if (frame.alphaSize == 0 || frame.alphaSize > kMaxFrameBytes || stream.tell() + frame.alphaSize > size)
                return true;
            if (stream.seek(frame.alphaSize, SEEK_CUR) != 0) return true;
        }
        // Each alpha plane is read pixel for pixel beside its colour picture:
        // a pair of different sizes is refused here, not met in mid-play.
        if (withAlpha) {
            std::uint32_t colourWidth = 0, colourHeight = 0, alphaWidth = 0, alphaHeight = 0;
            const std::int64_t next = stream.tell();
            if (readJpegSize(stream, frame.position, frame.colourSize, colourWidth, colourHeight) ||
                readJpegSize(stream, frame.position + frame.colourSize + 4, frame.alphaSize, alphaWidth, alphaHeight) ||
                colourWidth != alphaWidth || colourHeight != alphaHeight || stream.seek(next, SEEK_SET) != 0)
                return true;
        }
        largestColour = std::max(largestColour, frame.colourSize);
        largestAlpha = std::max(largestAlpha, frame.alphaSize);
        m_frames.push_back(frame);
    }
    if (m_frames.empty()) return true;
    m_colour.assign(largestColour, 0);
    m_alpha.assign(largestAlpha, 0);
    m_frameDuration = 1000.0f / static_cast<float>(fps);
    return false;
}

bool CMja::decodeFrame(std::size_t index) {
    const Frame& frame = m_frames[index];
    CFile& stream = *m_stream;
    if (stream.seek(frame.position, SEEK_SET) != 0 || stream.read(m_colour.data(), frame.colourSize) != frame.colourSize)
        return true;
    std::span<const std::uint8_t> alpha;
    if (m_flags & 1) {
        if (stream.seek(4, SEEK_CUR) != 0 || stream.read(m_alpha.data(), frame.alphaSize) != frame.alphaSize) return true;
        alpha = {m_alpha.data(), frame.alphaSize};
    }
    // A frame that does not decode leaves the previous picture in place.
    if (m_jpg.decode(*m_target, {m_colour.data(), frame.colourSize}, alpha)) return true;
    m_shown = static_cast<int>(index);
    return false;
}

void CMja::update() {
    if (m_frameDuration == 0.0f) return;
    const std::uint32_t now = m_clock();
    if (m_start == 0) {
        m_start = now;
        return;
    }
    const std::size_t last = m_frames.size() - 1;
    const float elapsed = static_cast<float>(now - m_start);
    std::size_t index = static_cast<std::size_t>(elapsed / m_frameDuration);
    bool finished = false;
    if (index >= last) {
        index = last;
        if (m_loop) m_start = now;
        else finished = true;
    }
    // Decoding costs a whole JPEG; the surface already holds the frame when
    // the index has not moved.
    if (static_cast<int>(index) != m_shown) decodeFrame(index);
    if (finished) {
        m_frameDuration = 0.0f;
        // Last: the handler may replace the node and with it this player.
        if (m_finish) {
            const auto finish = m_finish;
            finish();
        }
    }
}

}  // namespace selvane
