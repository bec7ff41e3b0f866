#include "video/CVideo.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "render/CSurface.h"
#include "render/ImageLimits.h"

namespace selvane {

struct CVideo::Decoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* picture = nullptr;
    int stream = -1;
    double timeBase = 0;
    bool draining = false;
    bool started = false, pending = false;
    double firstTime = 0, lastTime = 0, pendingTime = 0;

    ~Decoder() {
        sws_freeContext(scaler);
        av_frame_free(&picture);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

CVideo::CVideo(VideoClock clock) : m_clock(std::move(clock)) {
    // The libraries' own warnings about damaged files would go to stderr;
    // a file that cannot play is reported once through play's error.
    av_log_set_level(AV_LOG_QUIET);
}

CVideo::~CVideo() = default;

void CVideo::stop() { m_decoder.reset(); }

bool CVideo::play(const std::string& nativePath, int volume, int skip, std::string& error) {
    stop();
    m_skip = skip;
    m_gain = volume >= 1000 ? 1.0f : volume <= 0 ? 0.0f : static_cast<float>(volume) / 1000.0f;
    m_start = 0;
    m_shownFrames = 0;
    auto d = std::make_unique<Decoder>();
    if (avformat_open_input(&d->format, nativePath.c_str(), nullptr, nullptr) < 0) {
        error = "cannot open the file";
        return true;
    }
    if (avformat_find_stream_info(d->format, nullptr) < 0) {
        error = "no stream information";
        return true;
    }
    const AVCodec* codec = nullptr;
    d->stream = av_find_best_stream(d->format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (d->stream < 0 || !codec) {
        error = "no video stream the libraries can decode";
        return true;
    }
    AVStream* stream = d->format->streams[d->stream];
    d->codec = avcodec_alloc_context3(codec);
    if (!d->codec || avcodec_parameters_to_context(d->codec, stream->codecpar) < 0 ||
        avcodec_open2(d->codec, codec, nullptr) < 0) {
        error = "the video decoder cannot start";
        return true;
    }
    // The picture size comes from the file: held to the image limit before
    // any surface is made.
    if (d->codec->width <= 0 || d->codec->height <= 0 || !imageSizeAllowed(d->codec->width, d->codec->height)) {
        error = "picture size out of range";
        return true;
    }
    d->timeBase = av_q2d(stream->time_base);
    d->packet = av_packet_alloc();
    d->picture = av_frame_alloc();
    if (!d->packet || !d->picture) {
        error = "out of memory";
        return true;
    }
    auto frame = std::make_shared<CSurface>();
    if (frame->create(d->codec->width, d->codec->height, SurfaceFormatOpaque, 0)) {
        error = "out of memory";
        return true;
    }
    frame->fill(0xFF000000u);
    m_frame = std::move(frame);
    m_decoder = std::move(d);
    return false;
}

// Receives the next picture of the stream into the decoder's frame, with
// its time from the first picture; false at the end of the stream.
bool CVideo::decodeNext() {
    Decoder& d = *m_decoder;
    while (true) {
        const int received = avcodec_receive_frame(d.codec, d.picture);
        if (received == 0) {
            const std::int64_t pts = d.picture->best_effort_timestamp;
            const double seconds = pts == AV_NOPTS_VALUE ? d.lastTime : pts * d.timeBase;
            if (!d.started) d.firstTime = seconds, d.started = true;
            d.lastTime = seconds;
            d.pendingTime = seconds - d.firstTime;
            d.pending = true;
            return true;
        }
        if (received != AVERROR(EAGAIN) || d.draining) return false;
        // More input: the next packet of the video stream, or the drain.
        if (av_read_frame(d.format, d.packet) < 0) {
            d.draining = true;
            avcodec_send_packet(d.codec, nullptr);
            continue;
        }
        if (d.packet->stream_index == d.stream) avcodec_send_packet(d.codec, d.packet);
        av_packet_unref(d.packet);
    }
}

void CVideo::showPending() {
    Decoder& d = *m_decoder;
    d.pending = false;
    d.scaler = sws_getCachedContext(d.scaler, d.picture->width, d.picture->height,
                                    static_cast<AVPixelFormat>(d.picture->format), m_frame->getWidth(),
                                    m_frame->getHeight(), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (d.scaler) {
        std::uint8_t* planes[4] = {m_frame->getLine(0), nullptr, nullptr, nullptr};
        int strides[4] = {m_frame->getPitch(), 0, 0, 0};
        sws_scale(d.scaler, d.picture->data, d.picture->linesize, 0, d.picture->height, planes, strides);
        ++m_shownFrames;
    }
    av_frame_unref(d.picture);
}

void CVideo::update() {
    if (!m_decoder) return;
    const std::uint32_t now = m_clock();
    if (m_start == 0) m_start = now;
    const double elapsed = (now - m_start) / 1000.0;
    // Every frame that is due is decoded; the last of them is what shows.
    while (true) {
        if (!m_decoder->pending && !decodeNext()) {
            stop();
            return;
        }
        if (m_decoder->pendingTime > elapsed) return;
        showPending();
    }
}

}  // namespace selvane
