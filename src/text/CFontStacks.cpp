/*
 * Holds the default font and one font stack per layer name; stack creates an empty stack for an
 * unknown name on first use, while find never creates one.
 */
#include "text/CFontStacks.h"

namespace selvane {

void CFontStacks::reset() {
    m_default = CFontProperty();
    m_stacks.clear();
}

std::deque<CFontProperty>& CFontStacks::stack(std::string_view layerName) {
    auto it = m_stacks.find(layerName);
    if (it == m_stacks.end()) it = m_stacks.emplace(std::string(layerName), std::deque<CFontProperty>()).first;
    return it->second;
}

const std::deque<CFontProperty>* CFontStacks::find(std::string_view layerName) const {
    const auto it = m_stacks.find(layerName);
    return it == m_stacks.end() ? nullptr : &it->second;
}

}  // namespace selvane
