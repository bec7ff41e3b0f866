#pragma once

#include <SDL.h>

#include <memory>
#include <optional>

#include "platform/AudioFrameClock.h"
#include "platform/AudioMixer.h"
#include "platform/IAudioDevice.h"

namespace selvane {

// SDL's default playback device, 16-bit stereo, with our mixer in its
// callback (SDL's audio thread). Voices are added and removed under SDL's
// device lock, which SDL also holds while the callback runs; everything else
// the callback reads is atomic. When the device disappears the voices go on
// with the engine clock, as on the headless device.
class CSdlAudioDevice final : public IAudioDevice {
public:
    // Null when there is no sound card.
    static std::unique_ptr<CSdlAudioDevice> open(const AudioDeviceOptions& options);
    ~CSdlAudioDevice() override;

    std::shared_ptr<CAudioVoice> createVoice(const AudioFormat& format, std::uint32_t bytes) override;
    void removeVoice(const std::shared_ptr<CAudioVoice>& voice) override;
    void pump(std::uint32_t now) override;
    void lock() override {
        if (m_device) SDL_LockAudioDevice(m_device);
    }
    void unlock() override {
        if (m_device) SDL_UnlockAudioDevice(m_device);
    }
    int outputRate() const override { return m_mixer->outputRate(); }
    bool isAudible() const override { return m_device != 0; }

private:
    CSdlAudioDevice() = default;
    static void callback(void* self, Uint8* stream, int length);
    void closeDevice();

    SDL_AudioDeviceID m_device = 0;
    std::unique_ptr<CAudioMixer> m_mixer;
    std::optional<CAudioFrameClock> m_lostClock;
    std::function<void(std::string_view)> m_log;
};

}  // namespace selvane
