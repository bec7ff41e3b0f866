/*
 * Tracks the avoid state. applyTag stores the image and the window-button value, and update,
 * called once per frame, switches the state on the enter and leave roles through IAvoidActions.
 */
#include "input/CAvoidState.h"

#include "config/Numbers.h"
#include "input/CKeyConfig.h"

namespace selvane {

void CAvoidState::applyTag(const std::string* file, const std::string* windowButton, IAvoidActions& actions) {
    if (file) {
        m_image = *file;
        // Without an image nothing could leave the state again.
        if (m_image.empty() && m_active) {
            m_active = false;
            actions.leaveAvoid();
        }
    }
    // A null pointer means the attribute was absent and leaves the stored value unchanged.
    if (windowButton) m_windowButton = atoiClamped(*windowButton);
}

void CAvoidState::update(CKeyConfig& keys, IAvoidActions& actions) {
    if (m_image.empty()) return;
    if (!m_active && keys.isRoleTriggered(kRoleEnter)) {
        m_active = true;
        actions.enterAvoid(m_image);
    } else if (m_active && keys.isRoleTriggered(kRoleLeave)) {
        m_active = false;
        actions.leaveAvoid();
    }
}

}  // namespace selvane
