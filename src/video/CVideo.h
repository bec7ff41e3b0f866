#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "script/RunnerSubsystems.h"
#include "video/VideoClock.h"

namespace selvane {

class ISurface;

// The full-window player's picture side on FFmpeg: any container and codec
// the libraries know (MPEG-1/2, WMV, MP4/H.264, Ogg/Theora). Frames advance
// with the engine clock from the first update, so headless runs on the
// virtual clock see the same frames every time. The runner waits while it
// plays and ends it through stop (skip). A file that cannot be played ends
// at once, so the runner never waits for it.
class CVideo : public IRunnerVideo {
public:
    explicit CVideo(VideoClock clock);
    ~CVideo() override;
    CVideo(const CVideo&) = delete;
    CVideo& operator=(const CVideo&) = delete;

    // True on failure, with the reason in `error`. nativePath: a file of the
    // file system (UTF-8). volume: s.videovol (1000 = full, 0 or less silent).
    bool play(const std::string& nativePath, int volume, int skip, std::string& error);
    // Decodes up to the frame due now into the frame surface; ends playback
    // at the end of the stream.
    void update();
    // The current picture (format 1, the video's size), or null.
    const std::shared_ptr<ISurface>& frame() const { return m_frame; }
    int shownFrames() const { return m_shownFrames; }
    // The sound's gain for the mixer, volume ÷ 1000 clamped to 0..1.
    float gain() const { return m_gain; }

    // IRunnerVideo
    bool isPlaying() override { return m_decoder != nullptr; }
    int skipSetting() override { return m_skip; }
    void stop() override;

private:
    struct Decoder;
    bool decodeNext();
    void showPending();

    VideoClock m_clock;
    std::unique_ptr<Decoder> m_decoder;
    std::shared_ptr<ISurface> m_frame;
    std::uint32_t m_start = 0;
    int m_skip = 1;
    float m_gain = 1.0f;
    int m_shownFrames = 0;
};

}  // namespace selvane
