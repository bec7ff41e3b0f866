/*
 * Waits for the pacer, updates, then draws unless the pacer asked to skip.
 */
#include "app/CGameApplication.h"

namespace selvane {

void CGameApplication::run() {
    while (pumpMessages()) {
        m_fps->wait();
        update();
        if (!m_fps->isSkipDraw()) render();
    }
}

}  // namespace selvane
