#include "sound/MovieInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace selvane {

namespace {

// The demuxers of the containers Windows games ship their movies in:
// MPEG program and transport streams and elementary MPEG video, ASF (WMV),
// AVI, MP4/QuickTime, Ogg, Matroska/WebM, raw H.264 and MPEG-4 video.
constexpr const char* kContainers = "mpeg,mpegts,mpegvideo,asf,avi,mov,ogg,matroska,h264,m4v";

}  // namespace

MovieInput::~MovieInput() {
    avcodec_free_context(&codec);
    avformat_close_input(&format);
}

bool MovieInput::open(const std::string& nativePath, int mediaType, std::string& error) {
    // The libraries' own warnings about damaged files would go to stderr;
    // a file that cannot play is reported once through `error`.
    av_log_set_level(AV_LOG_QUIET);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", kContainers, 0);
    std::string url("file:");
    url += nativePath;
    const int opened = avformat_open_input(&format, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        error = "cannot open the file as a movie";
        return true;
    }
    if (avformat_find_stream_info(format, nullptr) < 0) {
        error = "no stream information";
        return true;
    }
    const AVCodec* decoder = nullptr;
    stream = av_find_best_stream(format, static_cast<AVMediaType>(mediaType), -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) {
        error = mediaType == AVMEDIA_TYPE_AUDIO ? "no audio stream the libraries can decode"
                                                : "no video stream the libraries can decode";
        return true;
    }
    codec = avcodec_alloc_context3(decoder);
    // One decoding thread: the frames come out the same on every machine.
    if (!codec || avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0 ||
        avcodec_open2(codec, decoder, nullptr) < 0) {
        error = "the decoder cannot start";
        return true;
    }
    return false;
}

}  // namespace selvane
