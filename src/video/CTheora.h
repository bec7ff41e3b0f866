#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include "display/IVideoLayer.h"
#include "video/VideoClock.h"

namespace selvane {

// Ogg/Theora video layers. A thread of the player's own decodes one frame
// ahead of what the display asked for; the engine thread converts the frame
// it asked for into the surface at its next draw. A file beside the video
// named like it with "_m" before the extension is read as a second Theora
// stream whose luma is the alpha of each pixel.
class CTheora : public IVideoLayer {
public:
    explicit CTheora(VideoClock clock);
    ~CTheora() override;
    CTheora(const CTheora&) = delete;
    CTheora& operator=(const CTheora&) = delete;

    // An empty target reads the stream as a mask: no surface, no mask of its own.
    bool open(std::shared_ptr<ISurface> target, std::shared_ptr<CFile> stream, bool loop) override;
    void update() override;
    bool isPlaying() const override;
    void setDelayMargin(int milliseconds) override { m_delayMargin = milliseconds; }
    void setFinishCallback(std::function<void()> callback) override { m_finish = std::move(callback); }
    void close();

    int pictureWidth() const { return static_cast<int>(m_info.pic_width); }
    int pictureHeight() const { return static_cast<int>(m_info.pic_height); }
    bool hasMask() const { return m_mask != nullptr; }
    // Frames the thread has counted (decoded or dropped), −1 before the first.
    int decodedFrame() const;
    int requestedFrame() const;

private:
    bool readHeaders();
    bool readChunk(std::size_t size);
    void openMask();
    void run();
    // True when the data has ended (and the player does not loop).
    bool nextPacket(ogg_packet& packet, bool& wrapped);
    // Waits until the frame `index` is counted or the stream has ended.
    void waitFor(int index);
    void request(int index);
    void freeStreams();

    VideoClock m_clock;
    std::shared_ptr<ISurface> m_target;
    std::shared_ptr<CFile> m_stream;
    bool m_loop = false;
    std::function<void()> m_finish;
    ogg_sync_state m_sync{};
    ogg_stream_state m_oggStream{};
    bool m_streamReady = false;
    th_info m_info{};
    th_comment m_comment{};
    th_setup_info* m_setup = nullptr;
    float m_frameDuration = 0.0f;
    int m_delayMargin = -1;
    int m_maxJump = 1;
    th_dec_ctx* m_decoder = nullptr;
    std::thread m_thread;
    bool m_finished = true;
    bool m_frameReady = false;
    std::uint32_t m_start = 0;
    int m_decoded = -1;
    int m_requested = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::unique_ptr<CTheora> m_mask;
};

}  // namespace selvane
