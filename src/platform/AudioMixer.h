#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/AudioVoice.h"

namespace selvane {

// Mixes every playing voice into 16-bit stereo at the output rate: each
// voice is read at its own cursor with linear resampling, scaled by its left
// and right gains (a mono voice feeds both sides) and summed with clipping.
// The voice list is changed only while the owning device holds its audio
// lock, and mixing never allocates, reads files or locks.
class CAudioMixer {
public:
    explicit CAudioMixer(int outputRate, std::uint32_t maxFrames = 4096);

    int outputRate() const { return m_rate; }

    void add(std::shared_ptr<CAudioVoice> voice);
    void remove(const std::shared_ptr<CAudioVoice>& voice);
    std::size_t voiceCount() const { return m_voices.size(); }

    // Writes `frames` interleaved stereo frames and moves every cursor.
    void mix(std::int16_t* out, std::uint32_t frames);
    // Moves every cursor as mix would, producing nothing.
    void advance(std::uint32_t frames);

private:
    void mixChunk(std::int16_t* out, std::uint32_t frames);

    int m_rate;
    std::vector<std::shared_ptr<CAudioVoice>> m_voices;
    std::vector<float> m_accumulator;  // interleaved stereo, one chunk
};

// Adds one voice's next `frames` output frames into an interleaved stereo
// accumulator and moves its cursor. The mixer runs mixVoice, which works in
// runs between the buffer's ends; mixVoiceReference checks every frame and
// is what it must agree with bit for bit.
void mixVoice(CAudioVoice& voice, float* accumulator, std::uint32_t frames, int outputRate);
void mixVoiceReference(CAudioVoice& voice, float* accumulator, std::uint32_t frames, int outputRate);

}  // namespace selvane
