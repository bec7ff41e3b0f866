#pragma once

#include <cstdint>

namespace selvane {

// The largest image side any loader or surface accepts. Sizes come from outside
// files, so they are checked in 64-bit arithmetic before anything is allocated.
inline constexpr std::int64_t kMaxImageSide = 16384;

// The most pixels one image may have, a setting (8192 × 8192 unless set):
// a header declaring more is refused before its pixels are allocated.
inline constexpr std::int64_t kDefaultImagePixelLimit = std::int64_t(8192) * 8192;
std::int64_t imagePixelLimit();
// A limit of 0 or less restores the default.
void setImagePixelLimit(std::int64_t pixels);

inline bool imageSizeAllowed(std::int64_t width, std::int64_t height)
{
    return width >= 0 && height >= 0 && width <= kMaxImageSide && height <= kMaxImageSide
        && width * height <= imagePixelLimit();
}

}  // namespace selvane
