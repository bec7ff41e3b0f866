#pragma once

#include <cstdint>

#include "platform/IClock.h"

namespace selvane {

// The frame pacer: sleeps until the next frame is due and tells the loop to
// skip drawing while it is behind, so that updates keep the game's pace and
// only draws are dropped. After a stall of a second or more it starts afresh
// instead of catching up.
class CFps {
public:
    // At most this many draws in a row are skipped: a machine whose updates
    // alone take longer than a frame would otherwise never draw again until
    // the one-second resynchronisation. Three skips then a draw keeps at least
    // 15 drawn frames a second at 60 frames a second.
    static constexpr int kMaxSkippedDraws = 3;

    explicit CFps(IClock& clock, unsigned rate = 60);

    void wait();
    // A non-zero rate replaces the target rate; in any case the pacer starts
    // afresh.
    void setRate(unsigned rate);

    unsigned getRate() const { return m_rate; }
    std::uint32_t getFrameTime() const { return m_frameTime; }
    bool isSkipDraw() const { return m_skipDraw; }
    // No-wait (skipping, fast-forwarding): frames run back to back.
    void setNoWait(bool on) { m_noWait = on; }
    bool isNoWait() const { return m_noWait; }
    IClock& clock() { return m_clock; }

private:
    IClock& m_clock;
    unsigned m_rate = 60;
    float m_interval = 1000.0f / 60;
    std::uint32_t m_frameTime = 0;
    std::uint32_t m_lastTime = 0;  // 0: not started
    float m_carried = 0;
    bool m_skipDraw = false;
    bool m_noWait = false;
    int m_skippedInARow = 0;
};

}  // namespace selvane
