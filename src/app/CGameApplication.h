#pragma once

#include <memory>

#include "app/CFps.h"

namespace selvane {

// The frame loop: handle every pending window event, wait for the pacer,
// update, and draw unless the pacer is behind.
class CGameApplication {
public:
    explicit CGameApplication(std::shared_ptr<CFps> fps) : m_fps(std::move(fps)) {}
    virtual ~CGameApplication() = default;

    // Returns once the window has gone away.
    virtual void run();
    virtual void update() = 0;
    virtual void render() = 0;

    CFps& getFps() { return *m_fps; }

protected:
    // Handles every pending event; false once the loop must end.
    virtual bool pumpMessages() = 0;

private:
    std::shared_ptr<CFps> m_fps;
};

}  // namespace selvane
