#include "video/CVideo.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "display/CMatrix2D.h"
#include "display/ILayer.h"
#include "render/CSurface.h"
#include "render/IGraphicsRenderer.h"
#include "render/ImageLimits.h"
#include "sound/CMovieSound.h"
#include "sound/ISoundPlayer.h"
#include "sound/MovieInput.h"
#include "video/VideoFit.h"

namespace selvane {

namespace {

// A damaged time stamp could put the next frame hours ahead while the
// runner waits: no frame comes later than this after the one before it.
constexpr double kMaxFrameGap = 5.0;
// Half a second of sound per half of the player's ring: refilled in time
// even by a slow frame, and little is decoded ahead.
constexpr int kSoundHalfMs = 500;

}  // namespace

struct CVideo::Decoder {
    MovieInput input;
    SwsContext* scaler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* picture = nullptr;
    double timeBase = 0;
    double frameDuration = 0.04;  // seconds; the last frame shows this long
    bool draining = false;
    bool started = false, pending = false;
    double firstTime = 0;    // the stream's time of its first picture
    double pendingTime = 0;  // the decoded picture's time from the first one
    double endTime = 0;      // when the last picture decoded so far has had its time
    double statedLength = 0;  // the container's length of the stream (0: not stated)

    ~Decoder() {
        sws_freeContext(scaler);
        av_frame_free(&picture);
        av_packet_free(&packet);
    }
};

CVideo::CVideo(VideoClock clock)
    : m_clock(std::move(clock)), m_surfaces([] { return std::make_shared<CSurface>(); }) {}

CVideo::~CVideo() { close(); }

void CVideo::close() {
    if (m_sound) m_sound->close();
    m_sound.reset();
    m_decoder.reset();
}

void CVideo::stop() {
    const bool wasPlaying = isPlaying();
    close();
    if (wasPlaying && m_onFinish) m_onFinish();
}

bool CVideo::play(const std::string& nativePath, int volume, int skip, std::string& error) {
    close();
    m_skip = skip;
    m_start = 0;
    m_shownFrames = 0;
    auto d = std::make_unique<Decoder>();
    if (d->input.open(nativePath, AVMEDIA_TYPE_VIDEO, error)) return true;
    const AVCodecContext& codec = *d->input.codec;
    // The picture size comes from the file: held to the image limit before
    // any surface is made.
    if (codec.width <= 0 || codec.height <= 0 || !imageSizeAllowed(codec.width, codec.height)) {
        error = "picture size out of range";
        return true;
    }
    AVStream* stream = d->input.format->streams[d->input.stream];
    d->timeBase = av_q2d(stream->time_base);
    const AVRational rate = av_guess_frame_rate(d->input.format, stream, nullptr);
    if (rate.num > 0 && rate.den > 0 && frameRateAllowed(av_q2d(rate))) d->frameDuration = 1.0 / av_q2d(rate);
    if (d->input.format->duration > 0) d->statedLength = static_cast<double>(d->input.format->duration) / AV_TIME_BASE;
    d->packet = av_packet_alloc();
    d->picture = av_frame_alloc();
    std::shared_ptr<ISurface> frame = m_surfaces();
    if (!d->packet || !d->picture || !frame || frame->create(codec.width, codec.height, SurfaceFormatOpaque, 0)) {
        error = "out of memory";
        return true;
    }
    frame->lock();
    frame->fill(0xFF000000u);
    m_frame = std::move(frame);
    if (m_layer) m_layer->setSurface(m_frame);
    m_decoder = std::move(d);
    startSound(nativePath, volume);
    return false;
}

// The sound track gets its own reader of the file; a silent volume or a
// file without a sound the libraries can decode plays the picture alone.
void CVideo::startSound(const std::string& nativePath, int volume) {
    if (!m_soundPlayers || volume <= 0) return;
    auto track = std::make_shared<CMovieSound>();
    std::string ignored;
    if (track->openPath(nativePath, m_soundRate, ignored)) return;
    auto player = m_soundPlayers->create();
    if (!player || player->open(std::move(track), kSoundHalfMs)) return;
    player->setVolume(volume);
    m_sound = std::move(player);
}

// Receives the next picture of the stream into the decoder's frame, with
// its time from the first picture; false at the end of the stream.
bool CVideo::decodeNext() {
    Decoder& d = *m_decoder;
    while (true) {
        const int received = avcodec_receive_frame(d.input.codec, d.picture);
        if (received == 0) {
            const std::int64_t pts = d.picture->best_effort_timestamp;
            double time = d.started ? d.pendingTime + d.frameDuration : 0.0;
            if (pts != AV_NOPTS_VALUE) {
                const double seconds = static_cast<double>(pts) * d.timeBase;
                if (!d.started) d.firstTime = seconds;
                time = seconds - d.firstTime;
            }
            if (d.started) time = std::min(time, d.pendingTime + kMaxFrameGap);
            d.started = true;
            d.pendingTime = time;
            d.endTime = std::max(d.endTime, time + d.frameDuration);
            d.pending = true;
            return true;
        }
        if (received != AVERROR(EAGAIN) || d.draining) return false;
        // More input: the next packet of the video stream, or the drain.
        if (av_read_frame(d.input.format, d.packet) < 0) {
            d.draining = true;
            avcodec_send_packet(d.input.codec, nullptr);
            continue;
        }
        // A packet the decoder refuses is damaged data: it is skipped.
        if (d.packet->stream_index == d.input.stream) avcodec_send_packet(d.input.codec, d.packet);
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
        m_frame->lock();
        std::uint8_t* planes[4] = {m_frame->getLine(0), nullptr, nullptr, nullptr};
        int strides[4] = {m_frame->getPitch(), 0, 0, 0};
        sws_scale(d.scaler, d.picture->data, d.picture->linesize, 0, d.picture->height, planes, strides);
        ++m_shownFrames;
        if (m_layer) m_layer->addDirtyFlags(DirtyAppearance);
    }
    av_frame_unref(d.picture);
}

void CVideo::update() {
    if (!m_decoder) return;
    const std::uint32_t now = m_clock();
    if (m_start == 0) {
        m_start = now;
        if (m_sound) m_sound->play(false);
    }
    // A microsecond of slack: a frame due at 240 ms is due at 240 ms.
    const double elapsed = (now - m_start) / 1000.0 + 1e-6;
    // Every frame that is due is decoded; the last of them is what shows.
    while (true) {
        if (!m_decoder->pending && !decodeNext()) {
            // The last picture stays until the stream's end: its own time, or
            // the container's length when that is later (an encoder may leave
            // out pictures that repeat the one before) but never much later.
            const Decoder& d = *m_decoder;
            if (elapsed >= std::max(d.endTime, std::min(d.statedLength, d.endTime + kMaxFrameGap))) {
                stop();
                return;
            }
            break;
        }
        if (m_decoder->pendingTime > elapsed) break;
        showPending();
    }
    if (m_sound) m_sound->update();
}

bool CVideo::updatePicture() {
    update();
    return isPlaying();
}

void CVideo::drawPicture(IGraphicsRenderer& renderer, int width, int height) {
    if (!m_frame || m_frame->getWidth() <= 0) return;
    const VideoRect rect = fitVideo(m_frame->getWidth(), m_frame->getHeight(), width, height);
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    if (!m_layer) {
        m_layer = renderer.createLayer();
        m_layer->setSurface(m_frame);
    }
    m_layer->setLeft(static_cast<float>(rect.left));
    m_layer->setTop(static_cast<float>(rect.top));
    m_layer->setXScale(static_cast<float>(rect.right - rect.left) / static_cast<float>(m_frame->getWidth()));
    m_layer->setYScale(static_cast<float>(rect.bottom - rect.top) / static_cast<float>(m_frame->getHeight()));
    m_layer->draw(CMatrix2D(), 1.0f);
    m_layer->clearDirtyFlags();
}

}  // namespace selvane
