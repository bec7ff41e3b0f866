#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace selvane {

class ISurface;

// The pixel operations of `lyedit` on a 32-bit surface (formats 1 and 2):
// B, G, R bytes change, alpha only where a mode says so.
enum class PixelOperation { Negative, Gray, Sepia, Add, Multiply };

// False for a name that is no such operation ("blend" is drawn, not mapped).
bool pixelOperationFromName(std::string_view name, PixelOperation& out);
void applyPixelOperation(ISurface& surface, PixelOperation operation, std::uint32_t colour);

// A private copy of a surface: same size and format, pixels copied. Null
// when it cannot be made.
class IGraphicsRenderer;
std::shared_ptr<ISurface> copySurface(IGraphicsRenderer& renderer, ISurface& source);

// The screen capture scaled to width × height: while the target is smaller
// than half the source in a direction the source is halved first (rounding
// up), then bilinear filtering in 16.16 fixed point. The source rectangle is
// (x, y, w, h) of a 32-bit surface. Null when the target cannot be made.
std::shared_ptr<ISurface> scaleSurface(IGraphicsRenderer& renderer, ISurface& source, int x, int y, int w, int h,
                                       int width, int height);

}  // namespace selvane
