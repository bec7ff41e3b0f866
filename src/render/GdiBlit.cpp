/*
 * Clips a blit to the target and applies it row by row. clipBlit turns a placement into a
 * BlitRect. blendRect or copyRect then walk that rectangle through eachRow, which locks both
 * surfaces and passes each pair of row pointers to a per-row operation.
 */
#include "render/GdiBlit.h"

#include <algorithm>
#include <cstring>

#include "render/ISurface.h"

namespace selvane::gdi {

bool clipBlit(int x, int y, int sourceWidth, int sourceHeight, int targetWidth, int targetHeight, BlitRect& out) {
    const long left = std::max<long>(x, 0), top = std::max<long>(y, 0);
    const long right = std::min<long>(static_cast<long>(x) + sourceWidth, targetWidth);
    const long bottom = std::min<long>(static_cast<long>(y) + sourceHeight, targetHeight);
    if (left >= right || top >= bottom) return false;
    // Example: x = -3, sourceWidth 10 and targetWidth 5 give left 0 and right 5, so sourceX 3,
    // targetX 0 and width 5.
    out = {static_cast<int>(left - x), static_cast<int>(top - y), static_cast<int>(left), static_cast<int>(top),
           static_cast<int>(right - left), static_cast<int>(bottom - top)};
    return true;
}

namespace {

template <class Row>
void eachRow(ISurface& target, ISurface& source, const BlitRect& r, Row row) {
    target.lock();
    source.lock();
    for (int i = 0; i < r.height; ++i) {
        std::uint8_t* s = source.getLine(r.sourceY + i);
        std::uint8_t* d = target.getLine(r.targetY + i);
        // A null line stops the walk and leaves the remaining rows unchanged.
        if (!s || !d) return;
        // Offsets count 32-bit pixels, so both surfaces must hold 4-byte pixels.
        row(reinterpret_cast<const std::uint32_t*>(s) + r.sourceX, reinterpret_cast<std::uint32_t*>(d) + r.targetX);
    }
}

}  // namespace

void blendRect(ISurface& target, ISurface& source, const BlitRect& rect, const BlendParams& params) {
    // The blend function is chosen once, outside the row loop.
    const BlendRowFunction blend = blendRowFunction();
    eachRow(target, source, rect, [&](const std::uint32_t* s, std::uint32_t* d) { blend(params, s, d, rect.width); });
}

void copyRect(ISurface& target, ISurface& source, const BlitRect& rect) {
    eachRow(target, source, rect,
            [&](const std::uint32_t* s, std::uint32_t* d) { std::memcpy(d, s, static_cast<std::size_t>(rect.width) * 4); });
}

}  // namespace selvane::gdi
