#pragma once

#include <cstdint>
#include <vector>

#include "display/IVideoLayer.h"
#include "render/CJpg.h"
#include "video/VideoClock.h"

namespace selvane {

// The engine's own video format: "MJA", a flags byte (bit 0: every frame
// carries an alpha JPEG), the frames per second as a little-endian uint32,
// then frames up to the end of the file, each a uint32 size and a colour
// JPEG, followed with the alpha flag by a uint32 size and a greyscale JPEG
// of the same width and height.
class CMja : public IVideoLayer {
public:
    explicit CMja(VideoClock clock) : m_clock(std::move(clock)) {}

    bool open(std::shared_ptr<ISurface> target, std::shared_ptr<CFile> stream, bool loop) override;
    void update() override;
    bool isPlaying() const override { return m_frameDuration != 0.0f; }
    void setDelayMargin(int) override {}
    void setFinishCallback(std::function<void()> callback) override { m_finish = std::move(callback); }

    std::size_t frameCount() const { return m_frames.size(); }
    // The frame the surface shows (−1 before open).
    int shownFrame() const { return m_shown; }

private:
    struct Frame {
        std::int64_t position = 0;
        std::uint32_t colourSize = 0;
        std::uint32_t alphaSize = 0;
    };

    bool readIndex();
    bool decodeFrame(std::size_t index);

    VideoClock m_clock;
    CJpg m_jpg;
    std::shared_ptr<ISurface> m_target;
    std::shared_ptr<CFile> m_stream;
    std::uint8_t m_flags = 0;
    std::vector<Frame> m_frames;
    bool m_loop = false;
    std::function<void()> m_finish;
    std::uint32_t m_start = 0;
    float m_frameDuration = 0.0f;
    std::vector<std::uint8_t> m_colour, m_alpha;
    int m_shown = -1;
};

}  // namespace selvane
