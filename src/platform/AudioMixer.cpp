/*
 * Mixes 8- or 16-bit, mono or stereo PCM voices into 16-bit stereo. A voice's position is 32.32
 * fixed point, the high half the frame index and the low half the fraction, advanced by the step
 * stepFor gives for the output rate; e.g. 0x0000000A80000000 lies halfway between frames 10 and
 * 11. mixVoiceReference checks the buffer end on every frame, mixVoice only near it. CAudioMixer
 * zeroes a float accumulator per chunk, adds each voice into it, then rounds and clamps to int16.
 */
#include "platform/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace selvane {

namespace {

// 8-bit samples are unsigned around 128 (0 gives −1.0, 255 gives 0.9921875); 16-bit ones are
// signed little-endian. The index counts samples, so stereo callers pass twice the frame index.
template <int Bits> float sampleAt(const std::uint8_t* data, std::uint32_t index) {
    if constexpr (Bits == 8) {
        return (static_cast<float>(data[index]) - 128.0f) * (1.0f / 128.0f);
    } else {
        const auto value = static_cast<std::int16_t>(data[2 * index] | (data[2 * index + 1] << 8));
        return static_cast<float>(value) * (1.0f / 32768.0f);
    }
}

// One output frame of a voice at `position` (which is inside the buffer):
// linear interpolation towards the next frame. Frame i + 1 after the last
// frame is the first one for a looping voice (the ring buffer or a looping
// static sound), and the last one again otherwise, so a loop point never
// clicks and an end never reads past the buffer.
template <int Bits, int Channels>
inline void mixFrame(const std::uint8_t* data, std::uint32_t count, bool loop, std::uint64_t position, float left,
                     float right, float* out) {
    const auto index = static_cast<std::uint32_t>(position >> 32);
    // The low 32 bits as a fraction in [0, 1).
    const float fraction = static_cast<float>(static_cast<std::uint32_t>(position)) * (1.0f / 4294967296.0f);
    std::uint32_t next = index + 1;
    if (next >= count) next = loop ? 0 : index;
    if constexpr (Channels == 1) {
        const float a = sampleAt<Bits>(data, index);
        const float s = a + (sampleAt<Bits>(data, next) - a) * fraction;
        out[0] += s * left;
        out[1] += s * right;
    } else {
        const float a = sampleAt<Bits>(data, 2 * index);
        const float b = sampleAt<Bits>(data, 2 * index + 1);
        out[0] += (a + (sampleAt<Bits>(data, 2 * next) - a) * fraction) * left;
        out[1] += (b + (sampleAt<Bits>(data, 2 * next + 1) - b) * fraction) * right;
    }
}

// The reference: every output frame checks the end of the buffer.
template <int Bits, int Channels>
void mixTypedReference(CAudioVoice& voice, float* out, std::uint32_t frames, std::uint64_t step) {
    const std::uint8_t* data = voice.data();
    const std::uint32_t count = voice.frames();
    const std::uint64_t end = static_cast<std::uint64_t>(count) << 32;
    const bool loop = voice.isLooping();
    const float left = voice.leftGain();
    const float right = voice.rightGain();
    std::uint64_t position = voice.position();
    for (std::uint32_t i = 0; i < frames; ++i) {
        // A non-looping voice stops with its position pinned at the end; a looping one wraps by
        // the buffer length.
        if (position >= end) {
            if (!loop) {
                position = end;
                voice.stop();
                break;
            }
            position %= end;
        }
        mixFrame<Bits, Channels>(data, count, loop, position, left, right, out + 2 * i);
        position += step;
    }
    // The last step may land past the end, so a looping voice stores its wrapped position; the end
    // != 0 check keeps the modulo from dividing by zero.
    if (position >= end && loop && end != 0) position %= end;
    voice.setPosition(position);
}

// The same results in runs: as long as the next frame is inside the buffer
// the loop needs no end checks, and at the source's own rate no
// interpolation (a fraction of 0 gives the frame itself, bit for bit).
template <int Bits, int Channels>
void mixTypedRuns(CAudioVoice& voice, float* out, std::uint32_t frames, std::uint64_t step) {
    const std::uint8_t* data = voice.data();
    const std::uint32_t count = voice.frames();
    const std::uint64_t end = static_cast<std::uint64_t>(count) << 32;
    // This is (count − 1) << 32; with a single frame it is 0, so every frame takes the edge path
    // below.
    const std::uint64_t lastInside = end - (std::uint64_t(1) << 32);  // the next frame is still in the buffer below this
    const bool loop = voice.isLooping();
    const float left = voice.leftGain();
    const float right = voice.rightGain();
    std::uint64_t position = voice.position();
    std::uint32_t i = 0;
    while (i < frames) {
        if (position >= end) {
            if (!loop) {
                position = end;
                voice.stop();
                break;
            }
            position %= end;
        }
        if (position < lastInside) {
            // The number of frames whose position stays below lastInside, rounded up and clamped
            // to the frames still wanted. E.g. count 100, position 90 << 32, step 1 << 32:
            // lastInside is 99 << 32, the run is 9 (frames 90 to 98), and frame 99 goes to
            // mixFrame.
            const std::uint64_t run64 = (lastInside - position + step - 1) / step;
            const auto run = static_cast<std::uint32_t>(std::min<std::uint64_t>(run64, frames - i));
            float* o = out + 2 * i;
            // At exactly the source rate with no fraction, samples are added as they are and the
            // position stays on whole frames.
            if (step == (std::uint64_t(1) << 32) && static_cast<std::uint32_t>(position) == 0) {
                const auto first = static_cast<std::uint32_t>(position >> 32);
                for (std::uint32_t k = 0; k < run; ++k) {
                    if constexpr (Channels == 1) {
                        const float s = sampleAt<Bits>(data, first + k);
                        o[2 * k] += s * left;
                        o[2 * k + 1] += s * right;
                    } else {
                        o[2 * k] += sampleAt<Bits>(data, 2 * (first + k)) * left;
                        o[2 * k + 1] += sampleAt<Bits>(data, 2 * (first + k) + 1) * right;
                    }
                }
                position += std::uint64_t(run) << 32;
            } else {
                for (std::uint32_t k = 0; k < run; ++k) {
                    const auto index = static_cast<std::uint32_t>(position >> 32);
                    const float fraction = static_cast<float>(static_cast<std::uint32_t>(position)) * (1.0f / 4294967296.0f);
                    if constexpr (Channels == 1) {
                        const float a = sampleAt<Bits>(data, index);
                        const float s = a + (sampleAt<Bits>(data, index + 1) - a) * fraction;
                        o[2 * k] += s * left;
                        o[2 * k + 1] += s * right;
                    } else {
                        const float a = sampleAt<Bits>(data, 2 * index);
                        const float b = sampleAt<Bits>(data, 2 * index + 1);
                        // index + 1 is inside the buffer here, so its samples at 2·index + 2 and
                        // 2·index + 3 are read without the wrap check.
                        o[2 * k] += (a + (sampleAt<Bits>(data, 2 * index + 2) - a) * fraction) * left;
                        o[2 * k + 1] += (b + (sampleAt<Bits>(data, 2 * index + 3) - b) * fraction) * right;
                    }
                    position += step;
                }
            }
            i += run;
            continue;
        }
        // The last frame of the buffer: its neighbour wraps or repeats.
        mixFrame<Bits, Channels>(data, count, loop, position, left, right, out + 2 * i);
        position += step;
        ++i;
    }
    if (position >= end && loop && end != 0) position %= end;
    voice.setPosition(position);
}

template <bool Reference>
void mixDispatch(CAudioVoice& voice, float* accumulator, std::uint32_t frames, int outputRate) {
    // Stopped voices and voices with no frames add nothing and keep their position.
    if (!voice.isPlaying() || voice.frames() == 0) return;
    const std::uint64_t step = voice.stepFor(outputRate);
    const AudioFormat& format = voice.format();
    const auto run = [&](auto mono, auto stereo) {
        if (format.channels == 1) mono(voice, accumulator, frames, step);
        else stereo(voice, accumulator, frames, step);
    };
    // The template instance is chosen from the format: 8 bits, else the 16-bit path; 1 channel,
    // else stereo.
    if constexpr (Reference) {
        if (format.bits == 8) run(mixTypedReference<8, 1>, mixTypedReference<8, 2>);
        else run(mixTypedReference<16, 1>, mixTypedReference<16, 2>);
    } else {
        if (format.bits == 8) run(mixTypedRuns<8, 1>, mixTypedRuns<8, 2>);
        else run(mixTypedRuns<16, 1>, mixTypedRuns<16, 2>);
    }
}

}  // namespace

void mixVoice(CAudioVoice& voice, float* accumulator, std::uint32_t frames, int outputRate) {
    mixDispatch<false>(voice, accumulator, frames, outputRate);
}

void mixVoiceReference(CAudioVoice& voice, float* accumulator, std::uint32_t frames, int outputRate) {
    mixDispatch<true>(voice, accumulator, frames, outputRate);
}

CAudioMixer::CAudioMixer(int outputRate, std::uint32_t maxFrames)
    : m_rate(outputRate > 0 ? outputRate : 44100), m_accumulator(2 * std::max<std::uint32_t>(maxFrames, 64)) {
    m_voices.reserve(64);
}

void CAudioMixer::add(std::shared_ptr<CAudioVoice> voice) {
    // A null voice is ignored.
    if (voice) m_voices.push_back(std::move(voice));
}

void CAudioMixer::remove(const std::shared_ptr<CAudioVoice>& voice) {
    // Every entry holding this same voice is erased.
    m_voices.erase(std::remove(m_voices.begin(), m_voices.end(), voice), m_voices.end());
}

void CAudioMixer::mix(std::int16_t* out, std::uint32_t frames) {
    // Longer requests are split into chunks the accumulator can hold, each written to the next
    // part of out.
    const auto chunk = static_cast<std::uint32_t>(m_accumulator.size() / 2);
    while (frames > 0) {
        const std::uint32_t n = std::min(frames, chunk);
        mixChunk(out, n);
        out += 2 * n;
        frames -= n;
    }
}

void CAudioMixer::mixChunk(std::int16_t* out, std::uint32_t frames) {
    float* accumulator = m_accumulator.data();
    std::fill(accumulator, accumulator + 2 * frames, 0.0f);
    for (const auto& voice : m_voices) mixVoice(*voice, accumulator, frames, m_rate);
    for (std::uint32_t i = 0; i < 2 * frames; ++i) {
        // Full scale 1.0 maps to 32768, which the clamp turns into 32767; voices summing past
        // ±1.0, e.g. two at 0.75, clip the same way.
        const float value = std::nearbyint(accumulator[i] * 32768.0f);
        out[i] = static_cast<std::int16_t>(std::clamp(value, -32768.0f, 32767.0f));
    }
}

void CAudioMixer::advance(std::uint32_t frames) {
    // Moves every voice forward by the given number of output frames without adding anything to
    // the output.
    for (const auto& voice : m_voices) voice->advance(frames, m_rate);
}

}  // namespace selvane
