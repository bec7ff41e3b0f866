#pragma once

#include <string>

extern "C" {
struct AVCodecContext;
struct AVFormatContext;
}

namespace selvane {

// A movie file opened by FFmpeg the one way the engine allows: only the file
// itself is read. The name goes to the file protocol alone (a name like
// "concat:a|b" or "http://..." stays a file name), and only the containers
// games ship are probed, so no playlist or reference format inside the
// file can make the libraries open other files or the network. The picture
// and the sound of a movie each open their own input through this.
struct MovieInput {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    int stream = -1;

    MovieInput() = default;
    ~MovieInput();
    MovieInput(const MovieInput&) = delete;
    MovieInput& operator=(const MovieInput&) = delete;

    // Opens the file and a decoder for its best stream of that kind
    // (AVMEDIA_TYPE_VIDEO or AVMEDIA_TYPE_AUDIO). True on failure, with the
    // reason in `error`.
    bool open(const std::string& nativePath, int mediaType, std::string& error);
};

}  // namespace selvane
