/*
 * Encodes a short synthetic movie with FFmpeg's libavformat and libavcodec, so video tests have
 * real files in each container and codec. writeMovie sets up the muxer and opens a video encoder,
 * plus an audio encoder when an audio codec is named, then writes the header. It writes one
 * picture per entry of recipe.lumas, followed by the tone's samples up to the end of that picture,
 * then flushes the encoders and writes the trailer. Every helper returns true on failure, and the
 * Output struct frees the FFmpeg objects on each exit path.
 */
#include "MovieWriter.h"

#include <cmath>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

namespace selvane::test {

namespace {

// One frame and one packet serve both streams; the frame is unreferenced before each refill.
struct Output {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // The free calls take pointers that may still be null, so a partly set up Output can be
    // destroyed. The file is closed only if avio_open set pb, and before the context that holds it
    // is freed.
    ~Output() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format && format->pb) avio_closep(&format->pb);
        avformat_free_context(format);
    }
};

// Returns true if the encoder is unknown, cannot be opened or its parameters cannot be copied to
// the new stream; anything already allocated is left for Output to free.
bool openEncoder(Output& out, const char* name, AVCodecContext*& codec, AVStream*& stream,
                 void (*configure)(AVCodecContext&, const MovieRecipe&), const MovieRecipe& recipe) {
    const AVCodec* encoder = avcodec_find_encoder_by_name(name);
    if (!encoder) return true;
    codec = avcodec_alloc_context3(encoder);
    stream = avformat_new_stream(out.format, nullptr);
    if (!codec || !stream) return true;
    configure(*codec, recipe);
    // Audio encoders get the first sample format they list. writeAudioFrame fills only S16 and
    // float, in packed or planar form.
    if (encoder->type == AVMEDIA_TYPE_AUDIO && encoder->sample_fmts) codec->sample_fmt = encoder->sample_fmts[0];
    // Containers such as MP4 want codec extradata in the header, and this flag only takes effect
    // if it is set before avcodec_open2.
    if (out.format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(codec, encoder, nullptr) < 0 || avcodec_parameters_from_context(stream->codecpar, codec) < 0)
        return true;
    // This is only the starting value, because avformat_write_header may choose another time base;
    // that is why encode rescales each packet.
    stream->time_base = codec->time_base;
    return false;
}

void configureVideo(AVCodecContext& c, const MovieRecipe& recipe) {
    c.width = recipe.width;
    c.height = recipe.height;
    // One tick per frame, so a picture's pts is simply its index.
    c.time_base = AVRational{1, recipe.fps};
    c.framerate = AVRational{recipe.fps, 1};
    c.pix_fmt = AV_PIX_FMT_YUV420P;
    c.gop_size = 12;
    // Without B-frames, pictures come out in the order they were sent.
    c.max_b_frames = 0;
    c.bit_rate = 400000;
    c.thread_count = 1;
}

void configureAudio(AVCodecContext& c, const MovieRecipe& recipe) {
    c.sample_rate = recipe.sampleRate;
    c.ch_layout = AV_CHANNEL_LAYOUT_STEREO;
    // One tick per sample, so an audio frame's pts is the index of its first sample.
    c.time_base = AVRational{1, recipe.sampleRate};
    c.bit_rate = 128000;
}

// Sends a frame (null: the end) and writes every packet the encoder gives.
bool encode(Output& out, AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
    // A null frame puts the encoder into flushing. The loop drains packets until EAGAIN (wants
    // input) or EOF (fully flushed); neither counts as failure.
    if (avcodec_send_frame(codec, frame) < 0) return true;
    while (true) {
        const int got = avcodec_receive_packet(codec, out.packet);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return false;
        if (got < 0) return true;
        // Each picture lasts one frame; MP4 would otherwise cut the last one.
        if (codec->codec_type == AVMEDIA_TYPE_VIDEO && out.packet->duration == 0) out.packet->duration = 1;
        // The duration of 1 is one frame in codec ticks, and it is rescaled together with pts and
        // dts.
        av_packet_rescale_ts(out.packet, codec->time_base, stream->time_base);
        out.packet->stream_index = stream->index;
        if (av_interleaved_write_frame(out.format, out.packet) < 0) return true;
    }
}

bool writeVideoFrame(Output& out, const MovieRecipe& recipe, int index) {
    AVFrame* f = out.frame;
    av_frame_unref(f);
    f->format = AV_PIX_FMT_YUV420P;
    f->width = recipe.width;
    f->height = recipe.height;
    // linesize can exceed the width, so rows are addressed through it.
    if (av_frame_get_buffer(f, 0) < 0) return true;
    const int luma = recipe.lumas[static_cast<std::size_t>(index)];
    for (int y = 0; y < recipe.height; ++y) {
        std::uint8_t* row = f->data[0] + y * f->linesize[0];
        if (!recipe.movingRamp) std::fill_n(row, recipe.width, luma);
        else
            for (int x = 0; x < recipe.width; ++x) row[x] = static_cast<std::uint8_t>(x + y + 4 * index);
    }
    // Chroma 128 in both planes gives a colourless picture. The planes are half size rounded up,
    // so a 5-pixel-wide picture gets 3 chroma columns.
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < (recipe.height + 1) / 2; ++y)
            std::fill_n(f->data[plane] + y * f->linesize[plane], (recipe.width + 1) / 2, 128);
    f->pts = index;
    return encode(out, out.video, out.videoStream, f);
}

bool writeAudioFrame(Output& out, const MovieRecipe& recipe, std::int64_t first, int count) {
    AVCodecContext* c = out.audio;
    AVFrame* f = out.frame;
    av_frame_unref(f);
    f->format = c->sample_fmt;
    f->sample_rate = c->sample_rate;
    f->nb_samples = count;
    if (av_channel_layout_copy(&f->ch_layout, &c->ch_layout) < 0 || av_frame_get_buffer(f, 0) < 0) return true;
    const bool planar = av_sample_fmt_is_planar(c->sample_fmt);
    for (int i = 0; i < count; ++i) {
        // The phase comes from the absolute sample index, so the sine runs on across chunks
        // without a jump.
        const double value = recipe.toneAmplitude *
                             std::sin(2.0 * M_PI * recipe.toneHz * static_cast<double>(first + i) / recipe.sampleRate);
        for (int ch = 0; ch < 2; ++ch) {
            // Planar formats keep each channel in its own plane at index i; packed ones
            // interleave, so left and right sit at i·2 and i·2 + 1.
            const int plane = planar ? ch : 0, slot = planar ? i : i * 2 + ch;
            // Taking the packed counterpart lets one switch serve both layouts; any other sample
            // format fails.
            switch (av_get_packed_sample_fmt(c->sample_fmt)) {
            case AV_SAMPLE_FMT_S16:
                reinterpret_cast<std::int16_t*>(f->data[plane])[slot] = static_cast<std::int16_t>(value * 32767);
                break;
            case AV_SAMPLE_FMT_FLT: reinterpret_cast<float*>(f->data[plane])[slot] = static_cast<float>(value); break;
            default: return true;
            }
        }
    }
    f->pts = first;
    return encode(out, c, out.audioStream, f);
}

}  // namespace

bool writeMovie(const std::string& path, const MovieRecipe& recipe, std::string& error) {
    // This is a process-wide setting and silences all libav logging, not just this writer's.
    av_log_set_level(AV_LOG_QUIET);  // the encoders' advice on compliance
    Output out;
    // A null or empty audio codec name gives a movie with no sound stream.
    const bool withSound = recipe.audioCodec && *recipe.audioCodec;
    if (avformat_alloc_output_context2(&out.format, nullptr, recipe.container, path.c_str()) < 0 ||
        openEncoder(out, recipe.videoCodec, out.video, out.videoStream, configureVideo, recipe) ||
        (withSound && openEncoder(out, recipe.audioCodec, out.audio, out.audioStream, configureAudio, recipe))) {
        error = std::string("cannot set up ") + recipe.container + "/" + recipe.videoCodec;
        return true;
    }
    out.frame = av_frame_alloc();
    out.packet = av_packet_alloc();
    if (!out.frame || !out.packet || avio_open(&out.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 ||
        avformat_write_header(out.format, nullptr) < 0) {
        error = "cannot start " + path;
        return true;
    }
    const int frames = static_cast<int>(recipe.lumas.size());
    // The total is rounded down; for example, 10 frames at 25 fps and 44100 Hz give 17640 samples.
    const std::int64_t samples = withSound ? std::int64_t(frames) * recipe.sampleRate / recipe.fps : 0;
    // Encoders that accept any frame size report 0, and then 1024 samples are written at a time.
    const int chunk = withSound && out.audio->frame_size > 0 ? out.audio->frame_size : 1024;
    std::int64_t written = 0;
    for (int i = 0; i < frames; ++i) {
        if (writeVideoFrame(out, recipe, i)) {
            error = "video encoding failed";
            return true;
        }
        // The sound up to the end of this picture, in the encoder's frames.
        const std::int64_t due = std::min<std::int64_t>(samples, std::int64_t(i + 1) * recipe.sampleRate / recipe.fps);
        // Only whole chunks up to due are written, except that the last picture keeps writing
        // until all samples are covered, so the sound can run past the picture. With chunks of
        // 1152: after frame 0 (due 1764), one chunk is written; after the last frame, 16 chunks
        // reach 18432, which is 792 samples past 17640.
        for (; written + chunk <= due || (i == frames - 1 && written < samples); written += chunk) {
            if (writeAudioFrame(out, recipe, written, chunk)) {
                error = "audio encoding failed";
                return true;
            }
        }
    }
    // Null frames flush each encoder's held packets before the trailer completes the file.
    if (encode(out, out.video, out.videoStream, nullptr) || (withSound && encode(out, out.audio, out.audioStream, nullptr)) ||
        av_write_trailer(out.format) < 0) {
        error = "cannot finish " + path;
        return true;
    }
    return false;
}

}  // namespace selvane::test
