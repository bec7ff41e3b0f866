#include "platform/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace selvane {

namespace {

template <int Bits> float sampleAt(const std::uint8_t* data, std::uint32_t index) {
    if constexpr (Bits == 8) {
        return (static_cast<float>(data[index]) - 128.0f) * (1.0f / 128.0f);
    } else {
        const auto value = static_cast<std::int16_t>(data[2 * index] | (data[2 * index + 1] << 8));
        return static_cast<float>(value) * (1.0f / 32768.0f);
    }
}

// One voice of a given layout. Frame i + 1 after the last frame is the first
// one for a looping voice (the ring buffer or a looping static sound), and
// the last one again otherwise, so a loop point never clicks and an end
// never reads past the buffer.
template <int Bits, int Channels>
void mixTyped(CAudioVoice& voice, float* out, std::uint32_t frames, std::uint64_t step) {
    const std::uint8_t* data = voice.data();
    const std::uint32_t count = voice.frames();
    const std::uint64_t end = static_cast<std::uint64_t>(count) << 32;
    const bool loop = voice.isLooping();
    const float left = voice.leftGain();
    const float right = voice.rightGain();
    std::uint64_t position = voice.position();
    for (std::uint32_t i = 0; i < frames; ++i) {
        if (position >= end) {
            if (!loop) {
                position = end;
                voice.stop();
                break;
            }
            position %= end;
        }
        const auto index = static_cast<std::uint32_t>(position >> 32);
        const float fraction = static_cast<float>(static_cast<std::uint32_t>(position)) * (1.0f / 4294967296.0f);
        std::uint32_t next = index + 1;
        if (next >= count) next = loop ? 0 : index;
        if constexpr (Channels == 1) {
            const float a = sampleAt<Bits>(data, index);
            const float s = a + (sampleAt<Bits>(data, next) - a) * fraction;
            out[2 * i] += s * left;
            out[2 * i + 1] += s * right;
        } else {
            const float a = sampleAt<Bits>(data, 2 * index);
            const float b = sampleAt<Bits>(data, 2 * index + 1);
            out[2 * i] += (a + (sampleAt<Bits>(data, 2 * next) - a) * fraction) * left;
            out[2 * i + 1] += (b + (sampleAt<Bits>(data, 2 * next + 1) - b) * fraction) * right;
        }
        position += step;
    }
    if (position >= end && loop && end != 0) position %= end;
    voice.setPosition(position);
}

}  // namespace

void mixVoice(CAudioVoice& voice, float* accumulator, std::uint32_t frames, int outputRate) {
    if (!voice.isPlaying() || voice.frames() == 0) return;
    const std::uint64_t step = voice.stepFor(outputRate);
    const AudioFormat& format = voice.format();
    if (format.bits == 8) {
        if (format.channels == 1) mixTyped<8, 1>(voice, accumulator, frames, step);
        else mixTyped<8, 2>(voice, accumulator, frames, step);
    } else {
        if (format.channels == 1) mixTyped<16, 1>(voice, accumulator, frames, step);
        else mixTyped<16, 2>(voice, accumulator, frames, step);
    }
}

CAudioMixer::CAudioMixer(int outputRate, std::uint32_t maxFrames)
    : m_rate(outputRate > 0 ? outputRate : 44100), m_accumulator(2 * std::max<std::uint32_t>(maxFrames, 64)) {
    m_voices.reserve(64);
}

void CAudioMixer::add(std::shared_ptr<CAudioVoice> voice) {
    if (voice) m_voices.push_back(std::move(voice));
}

void CAudioMixer::remove(const std::shared_ptr<CAudioVoice>& voice) {
    m_voices.erase(std::remove(m_voices.begin(), m_voices.end(), voice), m_voices.end());
}

void CAudioMixer::mix(std::int16_t* out, std::uint32_t frames) {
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
        const float value = std::nearbyint(accumulator[i] * 32768.0f);
        out[i] = static_cast<std::int16_t>(std::clamp(value, -32768.0f, 32767.0f));
    }
}

void CAudioMixer::advance(std::uint32_t frames) {
    for (const auto& voice : m_voices) voice->advance(frames, m_rate);
}

}  // namespace selvane
