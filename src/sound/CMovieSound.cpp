#include "sound/CMovieSound.h"

#include <algorithm>
#include <cstring>
#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "sound/MovieInput.h"

namespace selvane {

namespace {

// Sample rates and channel counts a decoded frame may claim; beyond them the
// stream is damaged and ends.
constexpr int kMaxInputRate = 768000;
constexpr int kMaxInputChannels = 64;
// The most output frames one decoded frame may turn into (a few seconds):
// the PCM buffer is sized from the frame's claim.
constexpr int kMaxFrameSamples = 1 << 20;

}  // namespace

struct CMovieSound::Decoder {
    MovieInput input;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    // What the resampler was set up for.
    AVChannelLayout inLayout{};
    int inFormat = -1, inRate = 0;
    bool draining = false;

    ~Decoder() {
        swr_free(&resampler);
        av_channel_layout_uninit(&inLayout);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }

    // A resampler from the frame's layout, format and rate to 16-bit stereo
    // at `rate`, made again when the stream changes them.
    bool prepareResampler(int rate) {
        if (resampler && frame->format == inFormat && frame->sample_rate == inRate &&
            av_channel_layout_compare(&frame->ch_layout, &inLayout) == 0)
            return true;
        swr_free(&resampler);
        av_channel_layout_uninit(&inLayout);
        if (av_channel_layout_copy(&inLayout, &frame->ch_layout) < 0) return false;
        inFormat = frame->format;
        inRate = frame->sample_rate;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        if (swr_alloc_set_opts2(&resampler, &stereo, AV_SAMPLE_FMT_S16, rate, &frame->ch_layout,
                                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
            swr_init(resampler) < 0) {
            swr_free(&resampler);
            return false;
        }
        return true;
    }
};

CMovieSound::CMovieSound() = default;
CMovieSound::~CMovieSound() = default;

bool CMovieSound::openPath(const std::string& nativePath, int rate, std::string& error) {
    m_decoder.reset();
    m_pending.clear();
    m_pendingAt = 0;
    m_touched = false;
    m_rate = rate >= 8000 && rate <= 192000 ? rate : 44100;
    auto d = std::make_unique<Decoder>();
    if (d->input.open(nativePath, AVMEDIA_TYPE_AUDIO, error)) return true;
    d->packet = av_packet_alloc();
    d->frame = av_frame_alloc();
    if (!d->packet || !d->frame) {
        error = "out of memory";
        return true;
    }
    const std::int64_t duration = d->input.format->duration;
    if (duration > 0) {
        const long double bytes = static_cast<long double>(duration) * m_rate * 4 / AV_TIME_BASE;
        m_dataSize = bytes >= std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                                        : static_cast<std::uint32_t>(bytes) & ~3u;
    }
    m_decoder = std::move(d);
    return false;
}

bool CMovieSound::decodeMore() {
    Decoder& d = *m_decoder;
    AVCodecContext* codec = d.input.codec;
    while (true) {
        const int received = avcodec_receive_frame(codec, d.frame);
        if (received == 0) {
            AVFrame& f = *d.frame;
            const bool sane = f.nb_samples > 0 && f.nb_samples <= kMaxFrameSamples && f.sample_rate > 0 &&
                              f.sample_rate <= kMaxInputRate && f.ch_layout.nb_channels > 0 &&
                              f.ch_layout.nb_channels <= kMaxInputChannels;
            if (!sane) {
                av_frame_unref(d.frame);
                continue;  // a frame that claims the impossible is dropped
            }
            if (!d.prepareResampler(m_rate)) {
                av_frame_unref(d.frame);
                return false;
            }
            const int room = std::min(swr_get_out_samples(d.resampler, f.nb_samples), kMaxFrameSamples);
            m_pending.resize(static_cast<std::size_t>(std::max(room, 0)) * 4);
            std::uint8_t* out = m_pending.data();
            const int made = room > 0 ? swr_convert(d.resampler, &out, room,
                                                    const_cast<const std::uint8_t**>(f.extended_data), f.nb_samples)
                                      : 0;
            av_frame_unref(d.frame);
            m_pending.resize(static_cast<std::size_t>(std::max(made, 0)) * 4);
            m_pendingAt = 0;
            if (!m_pending.empty()) return true;
            continue;
        }
        if (received != AVERROR(EAGAIN) || d.draining) return false;
        if (av_read_frame(d.input.format, d.packet) < 0) {
            d.draining = true;
            avcodec_send_packet(codec, nullptr);
            continue;
        }
        // A packet the decoder refuses is damaged data: it is skipped.
        if (d.packet->stream_index == d.input.stream) avcodec_send_packet(codec, d.packet);
        av_packet_unref(d.packet);
    }
}

int CMovieSound::read(void* buffer, int n) {
    if (!m_decoder) return -1;
    m_touched = true;
    auto* out = static_cast<std::uint8_t*>(buffer);
    int done = 0;
    while (done < n) {
        if (m_pendingAt >= m_pending.size() && !decodeMore()) break;
        const std::size_t count = std::min(m_pending.size() - m_pendingAt, static_cast<std::size_t>(n - done));
        std::memcpy(out + done, m_pending.data() + m_pendingAt, count);
        m_pendingAt += count;
        done += static_cast<int>(count);
    }
    return done;
}

void CMovieSound::rewind() {
    // A player rewinds before it starts: nothing to do on a fresh source.
    if (!m_decoder || !m_touched) return;
    m_touched = false;
    m_pending.clear();
    m_pendingAt = 0;
    Decoder& d = *m_decoder;
    d.draining = false;
    swr_free(&d.resampler);  // its delay line holds samples of the old position
    if (av_seek_frame(d.input.format, -1, 0, AVSEEK_FLAG_BACKWARD) < 0) {
        m_decoder.reset();  // no way back: the sound has no file any more
        return;
    }
    avcodec_flush_buffers(d.input.codec);
}

}  // namespace selvane
