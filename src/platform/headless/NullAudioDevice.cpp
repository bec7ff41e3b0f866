/*
 * Creates voices for the silent device and registers them with the mixer so pump advances them; an
 * unplayable format gives null.
 */
#include "platform/headless/NullAudioDevice.h"

namespace selvane {

std::shared_ptr<CAudioVoice> CNullAudioDevice::createVoice(const AudioFormat& format, std::uint32_t bytes) {
    if (!format.isPlayable()) return nullptr;
    auto voice = std::make_shared<CAudioVoice>(format, bytes);
    m_mixer.add(voice);
    return voice;
}

}  // namespace selvane
