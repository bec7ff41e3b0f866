#pragma once

#include <cstdint>

namespace selvane {

// The largest image side any loader or surface accepts. Sizes come from outside
// files, so they are checked in 64-bit arithmetic before anything is allocated.
inline constexpr std::int64_t kMaxImageSide = 16384;

inline bool imageSizeAllowed(std::int64_t width, std::int64_t height)
{
    return width >= 0 && height >= 0 && width <= kMaxImageSide && height <= kMaxImageSide;
}

}  // namespace selvane
