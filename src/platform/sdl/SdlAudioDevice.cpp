/*
 * Opens SDL's default output with the mixer feeding its callback, and keeps voices moving after
 * the card goes away. open asks for 16-bit stereo and sizes the mixer from what SDL granted. pump
 * notices a stopped device, closes it, and from then on advances voices by a frame clock.
 */
#include "platform/sdl/SdlAudioDevice.h"

#include <string>


namespace selvane {

std::unique_ptr<CSdlAudioDevice> CSdlAudioDevice::open(const AudioDeviceOptions& options) {
    const auto say = [&](const std::string& text) {
        if (options.log) options.log(text);
    };
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        say(std::string("sound: no audio driver (") + SDL_GetError() + "), playing silently");
        return nullptr;
    }
    SDL_AudioSpec want{};
    want.freq = options.rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &CSdlAudioDevice::callback;
    std::unique_ptr<CSdlAudioDevice> device(new CSdlAudioDevice);
    want.userdata = device.get();
    SDL_AudioSpec have{};
    device->m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device->m_device == 0) {
        say(std::string("sound: no sound card (") + SDL_GetError() + "), playing silently");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    device->m_log = options.log;
    // Frequency changes are allowed, so the mixer uses the granted rate, with a buffer of at least
    // 1024 frames.
    device->m_mixer = std::make_unique<CAudioMixer>(have.freq, std::max<std::uint32_t>(have.samples, 1024));
    // Unpausing comes last so the callback never runs before m_mixer exists.
    SDL_PauseAudioDevice(device->m_device, 0);
    return device;
}

CSdlAudioDevice::~CSdlAudioDevice() { closeDevice(); }

void CSdlAudioDevice::closeDevice() {
    if (m_device == 0) return;
    SDL_CloseAudioDevice(m_device);  // joins the audio thread
    m_device = 0;
    // This pairs with SDL_InitSubSystem in open; the zeroed m_device makes later calls return
    // early.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void CSdlAudioDevice::callback(void* self, Uint8* stream, int length) {
    auto* device = static_cast<CSdlAudioDevice*>(self);
    // length is in bytes, and a 16-bit stereo frame is 4 bytes: 4096 bytes are 1024 frames.
    device->m_mixer->mix(reinterpret_cast<std::int16_t*>(stream), static_cast<std::uint32_t>(length) / 4);
}

std::shared_ptr<CAudioVoice> CSdlAudioDevice::createVoice(const AudioFormat& format, std::uint32_t bytes) {
    if (!format.isPlayable()) return nullptr;
    auto voice = std::make_shared<CAudioVoice>(format, bytes);
    // The lock keeps the callback from mixing while the voice list changes; after the device is
    // lost there is no thread to guard against.
    if (m_device) SDL_LockAudioDevice(m_device);
    m_mixer->add(voice);
    if (m_device) SDL_UnlockAudioDevice(m_device);
    return voice;
}

void CSdlAudioDevice::removeVoice(const std::shared_ptr<CAudioVoice>& voice) {
    if (m_device) SDL_LockAudioDevice(m_device);
    m_mixer->remove(voice);
    if (m_device) SDL_UnlockAudioDevice(m_device);
}

void CSdlAudioDevice::pump(std::uint32_t now) {
    if (m_device && SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED) {
        // Unplugged: the players keep their positions and end on time.
        if (m_log) m_log("sound: the sound card went away, playing silently");
        closeDevice();
        // The clock starts counting at the loss, so each later pump advances the voices by the
        // frames elapsed up to now.
        m_lostClock.emplace(m_mixer->outputRate());
    }
    if (m_lostClock) m_mixer->advance(m_lostClock->framesUntil(now));
}

}  // namespace selvane
