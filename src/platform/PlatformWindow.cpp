/*
 * Delivers window events to the engine: injected events are served before native ones, and every
 * delivered event updates the device state with the current client size. createPlatformWindow
 * picks the headless or SDL window from the options.
 */
#include "platform/IPlatformWindow.h"
#include "platform/headless/HeadlessWindow.h"
#include "platform/sdl/SdlWindow.h"

namespace selvane {

bool CPlatformWindowBase::pollEvent(PlatformEvent& event) {
    if (!m_injected.empty()) {
        event = m_injected.front();
        m_injected.pop_front();
    } else if (!pollNativeEvent(event)) {
        // samplePad runs only when both sources are empty, so once at the end of each drained poll
        // loop rather than once per event.
        samplePad();
        return false;
    }
    const PlatformSize size = clientSize();
    m_devices.apply(event, size.width, size.height);
    return true;
}

std::unique_ptr<IPlatformWindow> createPlatformWindow(const PlatformWindowOptions& options) {
    if (options.headless) return std::make_unique<CHeadlessWindow>(options.headlessDesktop, options.headlessFrame);
    return std::make_unique<CSdlWindow>(options.openGl);
}

}  // namespace selvane
