#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/IAudioDevice.h"

namespace selvane {

// The sound card, opened the first time a game plays a sound (a game that
// plays none never opens it), and pumped with the engine clock from then on.
class CSoundDevice {
public:
    using Opener = std::function<std::unique_ptr<IAudioDevice>()>;

    explicit CSoundDevice(Opener opener) : m_opener(std::move(opener)) {}
    // A device made already (tests).
    explicit CSoundDevice(std::unique_ptr<IAudioDevice> device) : m_device(std::move(device)) {}

    // Opens on first use; null when it cannot be opened at all.
    IAudioDevice* get();
    bool isOpen() const { return m_device != nullptr; }
    void pump(std::uint32_t now);

    // The engine clock as of the last pump (players' start times).
    std::uint32_t now() const { return m_now; }
    void setNow(std::uint32_t now) { m_now = now; }

private:
    Opener m_opener;
    std::unique_ptr<IAudioDevice> m_device;
    std::uint32_t m_now = 0;
};

}  // namespace selvane
