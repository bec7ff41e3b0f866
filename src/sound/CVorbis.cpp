/*
 * Decodes Ogg Vorbis through vorbisfile callbacks. These read either from the attached file or,
 * after preload, from an in-memory copy of it. read turns the float PCM into 16-bit little-endian
 * frames, mixing more than two channels down to stereo. When the decoder reaches its end, read
 * hands over to the continuation source that open attached, and from then on read and rewind go
 * only to that source. open and openDecoder return true on failure, and open resets every piece of
 * state before parsing, so a source can be reopened.
 */
#include "sound/CVorbis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "files/File.h"
#include "sound/SoundContinuation.h"

namespace selvane {

namespace {

// Larger files stream from their file instead of being preloaded.
constexpr std::int64_t kMaxPreloadBytes = 256 << 20;
// Holes (lost packets) in a row before a read gives up.
constexpr int kMaxHoles = 64;

// Left and right weights of each channel in Vorbis channel order, for
// streams of 3 to 8 channels (the low-frequency channel is dropped).
struct Weights {
    float left, right;
};
// About 1/√2, so a centre or rear-centre channel is split evenly between the two sides.
constexpr float kHalf = 0.7071f;
// Row channels − 3 serves streams of 3 to 8 channels. Entries past a row's channel count are zero
// and never read.
const Weights kDownmix[6][8] = {
    {{1, 0}, {kHalf, kHalf}, {0, 1}},                                              // L C R
    {{1, 0}, {0, 1}, {1, 0}, {0, 1}},                                              // FL FR RL RR
    {{1, 0}, {kHalf, kHalf}, {0, 1}, {1, 0}, {0, 1}},                              // FL C FR RL RR
    {{1, 0}, {kHalf, kHalf}, {0, 1}, {1, 0}, {0, 1}, {0, 0}},                      // + LFE
    {{1, 0}, {kHalf, kHalf}, {0, 1}, {1, 0}, {0, 1}, {kHalf, kHalf}, {0, 0}},      // FL C FR SL SR RC LFE
    {{1, 0}, {kHalf, kHalf}, {0, 1}, {1, 0}, {0, 1}, {1, 0}, {0, 1}, {0, 0}},      // FL C FR SL SR RL RR LFE
};

// Outside 3 to 8 channels, even channels go left and odd channels go right. channel must be below
// channels.
Weights downmixWeight(int channels, int channel) {
    if (channels >= 3 && channels <= 8) return kDownmix[channels - 3][channel];
    return channel % 2 == 0 ? Weights{1, 0} : Weights{0, 1};
}

// Scales, rounds to nearest and clamps, so 1.0 (32768) becomes 32767 and −1.0 becomes −32768. The
// low byte is written first.
void put16(std::uint8_t* out, float value) {
    const float scaled = std::clamp(std::nearbyint(value * 32768.0f), -32768.0f, 32767.0f);
    const auto sample = static_cast<std::uint16_t>(static_cast<std::int16_t>(scaled));
    out[0] = static_cast<std::uint8_t>(sample);
    out[1] = static_cast<std::uint8_t>(sample >> 8);
}

}  // namespace

// vorbisfile is handed `this` as its data source in openDecoder, and each callback casts it back.
CVorbis::CVorbis() : m_callbacks{&readCallback, &seekCallback, &closeCallback, &tellCallback} {}

CVorbis::~CVorbis() { closeDecoder(); }

// Counts whole elements of `size`. From memory, the byte count is rounded down to a multiple of
// size: with size 4, count 10 and 7 bytes left, it copies 4 bytes and returns 1.
std::size_t CVorbis::readCallback(void* buffer, std::size_t size, std::size_t count, void* self) {
    auto* source = static_cast<CVorbis*>(self);
    if (size == 0 || count == 0) return 0;
    if (source->m_hasImage) {
        const std::size_t left = source->m_image.size() - source->m_imagePosition;
        const std::size_t bytes = std::min(left, size * count) / size * size;
        std::memcpy(buffer, source->m_image.data() + source->m_imagePosition, bytes);
        source->m_imagePosition += bytes;
        return bytes / size;
    }
    return source->m_file->read(buffer, size * count) / size;
}

// Follows fseek's convention: 0 on success, −1 on an unknown origin or a position outside the
// image.
int CVorbis::seekCallback(void* self, ogg_int64_t offset, int origin) {
    auto* source = static_cast<CVorbis*>(self);
    if (!source->m_hasImage) return source->m_file->seek(offset, origin);
    const auto size = static_cast<std::int64_t>(source->m_image.size());
    std::int64_t base = 0;
    if (origin == SEEK_CUR) base = static_cast<std::int64_t>(source->m_imagePosition);
    else if (origin == SEEK_END) base = size;
    else if (origin != SEEK_SET) return -1;
    // A position outside the image is refused: the read callback counts the
    // bytes left from it.
    const std::int64_t target = base + offset;
    if (target < 0 || target > size) return -1;
    source->m_imagePosition = static_cast<std::size_t>(target);
    return 0;
}

int CVorbis::closeCallback(void*) { return 0; }  // the file belongs to the source

long CVorbis::tellCallback(void* self) {
    auto* source = static_cast<CVorbis*>(self);
    if (source->m_hasImage) return static_cast<long>(source->m_imagePosition);
    return static_cast<long>(source->m_file->tell());
}

// ov_clear runs only on an open decoder, so repeated calls do nothing more.
void CVorbis::closeDecoder() {
    if (m_decoderOpen) ov_clear(&m_decoder);
    m_decoderOpen = false;
}

// The decoder parses from the current read position, so callers move to byte 0 first. Returns true
// on failure.
bool CVorbis::openDecoder() {
    closeDecoder();
    if (ov_open_callbacks(this, &m_decoder, nullptr, 0, m_callbacks) != 0) return true;
    m_decoderOpen = true;
    return false;
}

bool CVorbis::open(std::shared_ptr<CFile> file) {
    closeDecoder();
    m_image.clear();
    m_hasImage = false;
    m_imagePosition = 0;
    m_continuation.reset();
    m_inContinuation = false;
    m_file = std::move(file);
    // The file is rewound first, because the decoder must see the stream from its first page.
    if (!m_file || m_file->seek(0, SEEK_SET) != 0 || openDecoder()) {
        m_file.reset();
        return true;
    }
    const vorbis_info* info = ov_info(&m_decoder, -1);
    if (!info || info->rate <= 0 || info->channels <= 0) {
        closeDecoder();
        m_file.reset();
        return true;
    }
    m_rate = static_cast<std::uint32_t>(info->rate);
    // Output is capped at two channels, and convert mixes any extra channels down.
    m_channels = static_cast<std::uint16_t>(std::min(info->channels, 2));
    const ogg_int64_t frames = ov_pcm_total(&m_decoder, -1);
    // For example, 44100 frames in stereo give 176400 bytes. An unknown length (a negative total)
    // gives 0.
    const std::int64_t bytes = frames > 0 ? std::int64_t(frames) * m_channels * 2 : 0;
    // Capped at 0x7FFFFFFF so the value fits getDataSize's unsigned 32 bits.
    m_totalBytes = static_cast<std::uint32_t>(std::min<std::int64_t>(bytes, 0x7FFFFFFF));
    m_continuation = openContinuation<CVorbis>(*m_file);
    return false;
}

// Returns the bytes written. With at most two source channels or mono output, channels are copied.
// A mono source fills both outputs, and a mono output keeps only channel 0. Otherwise each side is
// a weighted sum divided by its weight total. With L C R, leftSum is 1.7071, so a full-scale L
// alone comes out at about 0.586.
int CVorbis::convert(float** pcm, int frames, int sourceChannels, std::uint8_t* out) const {
    const int outChannels = m_channels;
    if (sourceChannels <= 2 || outChannels == 1) {
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < outChannels; ++c) put16(out + 2 * (i * outChannels + c), pcm[std::min(c, sourceChannels - 1)][i]);
        return frames * outChannels * 2;
    }
    float leftSum = 0, rightSum = 0;
    for (int c = 0; c < sourceChannels; ++c) {
        leftSum += downmixWeight(sourceChannels, c).left;
        rightSum += downmixWeight(sourceChannels, c).right;
    }
    for (int i = 0; i < frames; ++i) {
        float left = 0, right = 0;
        for (int c = 0; c < sourceChannels; ++c) {
            const Weights w = downmixWeight(sourceChannels, c);
            left += pcm[c][i] * w.left;
            right += pcm[c][i] * w.right;
        }
        put16(out + 4 * i, leftSum > 0 ? left / leftSum : 0);
        put16(out + 4 * i + 2, rightSum > 0 ? right / rightSum : 0);
    }
    return frames * 4;
}

// Fills whole output frames only, so a request smaller than one frame returns 0.
int CVorbis::read(void* buffer, int n) {
    if (m_inContinuation) return m_continuation->read(buffer, n);
    if (!m_file) return -1;
    if (n <= 0 || !m_decoderOpen) return 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    const int frameBytes = m_channels * 2;
    int delivered = 0;
    int holes = 0;
    while (n - delivered >= frameBytes) {
        float** pcm = nullptr;
        int section = 0;
        // Asks for no more frames than still fit. The min below guards in case more come back.
        const long frames = ov_read_float(&m_decoder, &pcm, (n - delivered) / frameBytes, &section);
        if (frames == OV_HOLE && ++holes <= kMaxHoles) continue;
        if (frames < 0) break;  // damaged beyond repair: the sound ends here
        // End of this stream: from now on reads go to the continuation, which also fills the rest
        // of this buffer.
        if (frames == 0) {
            if (m_continuation) {
                m_inContinuation = true;
                const int more = m_continuation->read(out + delivered, n - delivered);
                if (more > 0) delivered += more;
            }
            break;
        }
        holes = 0;
        const vorbis_info* info = ov_info(&m_decoder, section);
        // Chained streams can change layout per section, so the section's own channel count is
        // used.
        const int sourceChannels = info ? info->channels : m_channels;
        const int count = std::min<int>(static_cast<int>(frames), (n - delivered) / frameBytes);
        delivered += convert(pcm, count, sourceChannels, out + delivered);
    }
    return delivered;
}

// Once in the continuation, only that part restarts, so the intro is not played again.
void CVorbis::rewind() {
    if (m_inContinuation) {
        m_continuation->rewind();
        return;
    }
    if (!m_file) return;
    if (m_hasImage) m_imagePosition = 0;
    else m_file->seek(0, SEEK_SET);
    if (openDecoder()) m_file.reset();  // it parsed once: only damage in memory gets here
}

// Files up to kMaxPreloadBytes are read whole into memory. A short read shrinks the image to what
// arrived.
void CVorbis::preload() {
    if (!m_file) return;
    const std::int64_t size = m_file->getSize();
    if (size > 0 && size <= kMaxPreloadBytes) {
        try {
            std::vector<std::uint8_t> image(static_cast<std::size_t>(size));
            m_file->seek(0, SEEK_SET);
            image.resize(m_file->read(image.data(), image.size()));
            m_image = std::move(image);
            m_hasImage = true;
            m_imagePosition = 0;
        } catch (const std::bad_alloc&) {
            // Not enough memory: go on streaming from the file.
        }
    }
    // Reopens the decoder over the image from byte 0, so preloading also restarts playback.
    rewind();
    if (m_continuation) m_continuation->preload();
}

}  // namespace selvane
