#pragma once

#include <cstdlib>
#include <vector>

#include "platform/AudioFrameClock.h"
#include "platform/AudioMixer.h"
#include "platform/IAudioDevice.h"

namespace selvane::test {

// A sound card for tests: pumped with the engine clock like the headless
// device, but it really mixes what it owes, keeping the loudest sample
// heard, so a test can tell that a sound reached the mixer and how loud.
class MixingAudioDevice final : public IAudioDevice {
public:
    std::shared_ptr<CAudioVoice> createVoice(const AudioFormat& format, std::uint32_t bytes) override {
        if (!format.isPlayable()) return nullptr;
        auto voice = std::make_shared<CAudioVoice>(format, bytes);
        m_mixer.add(voice);
        return voice;
    }
    void removeVoice(const std::shared_ptr<CAudioVoice>& voice) override { m_mixer.remove(voice); }
    void pump(std::uint32_t now) override {
        const std::uint32_t frames = m_clock.framesUntil(now);
        m_out.resize(std::size_t(frames) * 2);
        m_mixer.mix(m_out.data(), frames);
        for (std::int16_t sample : m_out) peak = std::max(peak, std::abs(int(sample)));
    }
    int outputRate() const override { return m_mixer.outputRate(); }
    bool isAudible() const override { return false; }
    std::size_t voiceCount() const { return m_mixer.voiceCount(); }

    int peak = 0;

private:
    CAudioMixer m_mixer{44100};
    CAudioFrameClock m_clock{44100};
    std::vector<std::int16_t> m_out;
};

}  // namespace selvane::test
