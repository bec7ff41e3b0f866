#include "render/ImageLimits.h"

#include <atomic>

namespace selvane {

namespace {

// Read by the loader thread while the main thread may set it.
std::atomic<std::int64_t> g_pixelLimit{kDefaultImagePixelLimit};

}  // namespace

std::int64_t imagePixelLimit()
{
    return g_pixelLimit.load(std::memory_order_relaxed);
}

void setImagePixelLimit(std::int64_t pixels)
{
    g_pixelLimit.store(pixels > 0 ? pixels : kDefaultImagePixelLimit, std::memory_order_relaxed);
}

}  // namespace selvane
