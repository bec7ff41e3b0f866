#pragma once

#include "render/GdiBlend.h"

namespace selvane {
class ISurface;
}

namespace selvane::gdi {

// A blit: the source rectangle's origin, the target position and the size,
// already clipped to both surfaces.
struct BlitRect {
    int sourceX = 0, sourceY = 0;
    int targetX = 0, targetY = 0;
    int width = 0, height = 0;
};

// Clips a source of sourceWidth × sourceHeight placed at (x, y) to the target;
// false when nothing of it lies inside.
bool clipBlit(int x, int y, int sourceWidth, int sourceHeight, int targetWidth, int targetHeight, BlitRect& out);

// Blends the rectangle row by row with the fastest blend variant. Both
// surfaces must be 32-bit (formats 1 or 2).
void blendRect(ISurface& target, ISurface& source, const BlitRect& rect, const BlendParams& params);
// Copies the rectangle unchanged, alpha bytes included.
void copyRect(ISurface& target, ISurface& source, const BlitRect& rect);

}  // namespace selvane::gdi
