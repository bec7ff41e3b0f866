#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace selvane {

// PCM as a voice holds it: little-endian signed 16-bit or unsigned 8-bit,
// one or two interleaved channels.
struct AudioFormat {
    int rate = 44100;
    int bits = 16;
    int channels = 2;
    int blockAlign() const { return channels * (bits / 8); }
    int bytesPerSecond() const { return blockAlign() * rate; }
    bool isPlayable() const { return rate > 0 && (bits == 8 || bits == 16) && (channels == 1 || channels == 2); }
};

// Gain as a factor from a level in hundredths of a decibel (−10000 … 0):
// 10^(level / 2000); −10000 is silence.
float gainFromHundredthsDb(int level);

// One playing buffer, shared by the frame thread (which writes PCM into the
// parts the cursor is not in, and sets gains and state) and the mixer (which
// reads PCM at the cursor). Everything the two share is atomic; the PCM
// itself is handed over by the cursor: the frame thread never writes the
// half the cursor is in.
class CAudioVoice {
public:
    CAudioVoice(const AudioFormat& format, std::uint32_t bytes);

    const AudioFormat& format() const { return m_format; }
    std::uint8_t* data() { return m_data.data(); }
    const std::uint8_t* data() const { return m_data.data(); }
    std::uint32_t size() const { return static_cast<std::uint32_t>(m_data.size()); }
    std::uint32_t frames() const { return m_frames; }

    // Starts at the cursor; a looping voice wraps at the end of its buffer,
    // another one stops there.
    void play(bool loop);
    void stop() { m_playing.store(false, std::memory_order_release); }
    bool isPlaying() const { return m_playing.load(std::memory_order_acquire); }
    bool isLooping() const { return m_looping.load(std::memory_order_relaxed); }

    // The play cursor in bytes (always a whole frame).
    std::uint32_t cursorBytes() const;
    void setCursorBytes(std::uint32_t bytes);

    void setGains(float left, float right);
    float leftGain() const { return m_left.load(std::memory_order_relaxed); }
    float rightGain() const { return m_right.load(std::memory_order_relaxed); }

    // The mixer's side: the cursor in source frames with a 32-bit fraction.
    std::uint64_t position() const { return m_position.load(std::memory_order_acquire); }
    void setPosition(std::uint64_t position) { m_position.store(position, std::memory_order_release); }

    // Moves the cursor by `outputFrames` at `outputRate` without producing
    // sound, exactly as mixing would (the headless device's clock).
    void advance(std::uint32_t outputFrames, int outputRate);
    // The cursor step per output frame (source frames, 32-bit fraction).
    std::uint64_t stepFor(int outputRate) const;

private:
    AudioFormat m_format;
    std::vector<std::uint8_t> m_data;
    std::uint32_t m_frames;
    std::atomic<std::uint64_t> m_position{0};
    std::atomic<bool> m_playing{false};
    std::atomic<bool> m_looping{false};
    std::atomic<float> m_left{1.0f};
    std::atomic<float> m_right{1.0f};
};

}  // namespace selvane
