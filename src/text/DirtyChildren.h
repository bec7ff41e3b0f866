#pragma once

#include <cstdint>

namespace selvane {

// A text object is dirty when it or anything it draws is: the display
// manager asks only the objects it holds, and a power-saving screen redraws
// only when asked to.
template <class Children> std::uint32_t dirtyOf(const Children& children) {
    std::uint32_t bits = 0;
    for (const auto& child : children) bits |= child->getDirtyFlags();
    return bits;
}

template <class Children> void clearDirtyOf(Children& children) {
    for (auto& child : children) child->clearDirtyFlags();
}

}  // namespace selvane
