#pragma once

#include <deque>
#include <map>
#include <string>
#include <string_view>

#include "text/CFontProperty.h"

namespace selvane {

// The engine's default font and, per message layer, the stack of fonts the
// `font` tags pushed; the top of a layer's stack mirrors its current font.
class CFontStacks {
public:
    // At every boot of the scenario: the default takes the table's defaults
    // (its face stays in Shift_JIS whatever the game's encoding) and every
    // stack is emptied.
    void reset();
    CFontProperty& defaultFont() { return m_default; }
    const CFontProperty& defaultFont() const { return m_default; }
    std::deque<CFontProperty>& stack(std::string_view layerName);
    // The layer's stack, or null when that layer has none yet.
    const std::deque<CFontProperty>* find(std::string_view layerName) const;

private:
    CFontProperty m_default;
    std::map<std::string, std::deque<CFontProperty>, std::less<>> m_stacks;
};

}  // namespace selvane
