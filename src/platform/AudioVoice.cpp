/*
 * Implements a voice's cursor arithmetic. The position is a 32.32 fixed-point count of source
 * frames. It is converted to and from bytes through blockAlign, stepped per output frame by the
 * source rate divided by the output rate, and wrapped or stopped at the buffer end.
 */
#include "platform/AudioVoice.h"

#include <cmath>

namespace selvane {

float gainFromHundredthsDb(int level) {
    if (level <= -10000) return 0.0f;
    if (level >= 0) return 1.0f;
    // level / 2000 is log10 of the factor: -600 gives 10^-0.3, about 0.5.
    return static_cast<float>(std::pow(10.0, level / 2000.0));
}

CAudioVoice::CAudioVoice(const AudioFormat& format, std::uint32_t bytes)
    : m_format(format), m_data(bytes), m_frames(format.blockAlign() > 0 ? bytes / format.blockAlign() : 0) {}

void CAudioVoice::play(bool loop) {
    m_looping.store(loop, std::memory_order_relaxed);
    // A voice with no frames never starts playing.
    m_playing.store(m_frames > 0, std::memory_order_release);
}

std::uint32_t CAudioVoice::cursorBytes() const {
    return static_cast<std::uint32_t>(position() >> 32) * static_cast<std::uint32_t>(m_format.blockAlign());
}

void CAudioVoice::setCursorBytes(std::uint32_t bytes) {
    const std::uint32_t frame = bytes / static_cast<std::uint32_t>(m_format.blockAlign());
    // A byte offset at or past the last frame puts the cursor back to frame 0; any fraction is
    // cleared.
    setPosition(static_cast<std::uint64_t>(frame < m_frames ? frame : 0) << 32);
}

void CAudioVoice::setGains(float left, float right) {
    m_left.store(left, std::memory_order_relaxed);
    m_right.store(right, std::memory_order_relaxed);
}

std::uint64_t CAudioVoice::stepFor(int outputRate) const {
    // 22050 Hz played at 44100 gives 0x80000000, half a source frame per output frame.
    return (static_cast<std::uint64_t>(m_format.rate) << 32) / static_cast<std::uint64_t>(outputRate);
}

void CAudioVoice::advance(std::uint32_t outputFrames, int outputRate) {
    if (!isPlaying() || m_frames == 0) return;
    const std::uint64_t end = static_cast<std::uint64_t>(m_frames) << 32;
    std::uint64_t position = this->position() + stepFor(outputRate) * outputFrames;
    if (position >= end) {
        if (isLooping()) {
            // A looping voice keeps the overshoot past the end, so the wrap loses no fraction.
            position %= end;
        } else {
            position = end;
            stop();
        }
    }
    setPosition(position);
}

}  // namespace selvane
