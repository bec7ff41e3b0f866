#include "sound/CSoundDevice.h"

namespace selvane {

IAudioDevice* CSoundDevice::get() {
    if (!m_device && m_opener) {
        m_device = m_opener();
        m_opener = nullptr;  // one attempt: the opener falls back to the null device itself
    }
    return m_device.get();
}

void CSoundDevice::pump(std::uint32_t now) {
    m_now = now;
    if (m_device) m_device->pump(now);
}

}  // namespace selvane
