#pragma once

#include "platform/AudioFrameClock.h"
#include "platform/AudioMixer.h"
#include "platform/IAudioDevice.h"

namespace selvane {

// The device of headless runs: nothing is heard, but every voice's cursor
// moves with the engine clock exactly as a sound card would move it, so
// sounds start, loop and end on the same frames every run. Tests may also
// move the cursors by hand (advanceFrames, or CAudioVoice::setCursorBytes).
class CNullAudioDevice final : public IAudioDevice {
public:
    explicit CNullAudioDevice(int rate = 44100) : m_mixer(rate), m_clock(rate) {}

    std::shared_ptr<CAudioVoice> createVoice(const AudioFormat& format, std::uint32_t bytes) override;
    void removeVoice(const std::shared_ptr<CAudioVoice>& voice) override { m_mixer.remove(voice); }
    void pump(std::uint32_t now) override { advanceFrames(m_clock.framesUntil(now)); }
    int outputRate() const override { return m_mixer.outputRate(); }
    bool isAudible() const override { return false; }

    void advanceFrames(std::uint32_t frames) { m_mixer.advance(frames); }
    std::size_t voiceCount() const { return m_mixer.voiceCount(); }

private:
    CAudioMixer m_mixer;
    CAudioFrameClock m_clock;
};

}  // namespace selvane
