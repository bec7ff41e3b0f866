/*
 * Opens the SDL audio device unless headless, falling back to a silent null device at the
 * requested rate when opening fails.
 */
#include "platform/IAudioDevice.h"
#include "platform/headless/NullAudioDevice.h"
#include "platform/sdl/SdlAudioDevice.h"

namespace selvane {

std::unique_ptr<IAudioDevice> createAudioDevice(const AudioDeviceOptions& options) {
    if (!options.headless) {
        if (auto device = CSdlAudioDevice::open(options)) return device;
    }
    return std::make_unique<CNullAudioDevice>(options.rate);
}

}  // namespace selvane
