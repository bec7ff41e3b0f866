#pragma once

#include <functional>

#include "script/CScriptBlock.h"

namespace selvane {

class CSelvane;

// The window state the `var` functions "fullscreen" and "minimize" read. The
// object behind CSelvane::Subsystems::window offers it by also deriving from
// this interface; without it both read as 0.
class IVarWindowState {
public:
    virtual ~IVarWindowState() = default;
    virtual bool isFullscreen() const = 0;
    virtual bool isMinimized() const = 0;
};

// The engine's `var` tag handler. It owns the engine's random generator,
// seeded with the time when the handler is made (once, as the engine core
// registers its tags).
std::function<void(const CScriptBlock& block, bool replay)> makeVarTagHandler(CSelvane& engine);

}  // namespace selvane
