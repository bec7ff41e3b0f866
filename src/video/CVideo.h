#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "display/IFullWindowPicture.h"
#include "script/RunnerSubsystems.h"
#include "video/VideoClock.h"

namespace selvane {

class ILayer;
class ISoundPlayer;
class ISoundPlayerFactory;
class ISurface;

// The full-window player on FFmpeg: any container and codec the libraries
// know (MPEG-1/2, WMV, MP4/H.264, Ogg/Theora), its picture fitted to the
// window with its own aspect and black borders, its sound through the
// engine's mixer. Picture and sound start at the first update and both run
// on the engine clock (the headless audio device moves with it too), so
// headless runs on the virtual clock see and hear the same frames every
// time. The runner waits while it plays and ends it through stop (skip). A
// file that cannot be played ends at once, so the runner never waits for it.
class CVideo : public IRunnerVideo, public IFullWindowPicture {
public:
    using SurfaceFactory = std::function<std::shared_ptr<ISurface>()>;

    explicit CVideo(VideoClock clock);
    ~CVideo() override;
    CVideo(const CVideo&) = delete;
    CVideo& operator=(const CVideo&) = delete;

    // Where the picture's surface comes from (the renderer's, so that a GPU
    // renderer can draw it); plain memory surfaces by default.
    void setSurfaceFactory(SurfaceFactory factory) { m_surfaces = std::move(factory); }
    // Where the sound track plays from the next play on (none: silent), and
    // the mixer's output rate it is converted to.
    void setSound(std::shared_ptr<ISoundPlayerFactory> players, int rate = 44100) {
        m_soundPlayers = std::move(players);
        m_soundRate = rate;
    }
    // Called once when a video ends by itself or is skipped (stop), not when
    // a new play replaces it.
    void setFinishCallback(std::function<void()> callback) { m_onFinish = std::move(callback); }

    // True on failure, with the reason in `error`. nativePath: a file of the
    // file system (UTF-8). volume: s.videovol (1000 = full, 0 or less
    // silent). A file whose sound cannot be decoded plays without it.
    bool play(const std::string& nativePath, int volume, int skip, std::string& error);
    // Decodes up to the frame due now into the frame surface and feeds the
    // sound; ends playback once the last frame has had its time.
    void update();
    // The current picture (format 1, the video's size), or null.
    const std::shared_ptr<ISurface>& frame() const { return m_frame; }
    int shownFrames() const { return m_shownFrames; }
    // The sound track's player while one plays.
    const std::shared_ptr<ISoundPlayer>& soundPlayer() const { return m_sound; }

    // IRunnerVideo
    bool isPlaying() override { return m_decoder != nullptr; }
    int skipSetting() override { return m_skip; }
    void stop() override;

    // IFullWindowPicture
    bool updatePicture() override;
    void drawPicture(IGraphicsRenderer& renderer, int width, int height) override;

private:
    struct Decoder;
    void close();
    void startSound(const std::string& nativePath, int volume);
    bool decodeNext();
    void showPending();

    VideoClock m_clock;
    std::shared_ptr<ISoundPlayerFactory> m_soundPlayers;
    int m_soundRate = 44100;
    SurfaceFactory m_surfaces;
    std::function<void()> m_onFinish;
    std::unique_ptr<Decoder> m_decoder;
    std::shared_ptr<ISoundPlayer> m_sound;
    std::shared_ptr<ISurface> m_frame;
    std::shared_ptr<ILayer> m_layer;
    std::uint32_t m_start = 0;
    int m_skip = 1;
    int m_shownFrames = 0;
};

}  // namespace selvane
