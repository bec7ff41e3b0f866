#pragma once

#include <cstddef>
#include <cstdint>

namespace selvane {

// Pixel formats of a surface. A 32-bit pixel read as a little-endian uint32 is
// 0xAARRGGBB: bytes in memory B, G, R, A.
enum SurfaceFormat : int {
    SurfaceFormatPlane = 0,    // 8-bit plane (alpha or grey), one byte per pixel
    SurfaceFormatOpaque = 1,   // 32-bit colour, alpha byte ignored when read
    SurfaceFormatAlpha = 2,    // 32-bit colour with straight alpha
};

// An image in memory or in a GPU texture. Rows are top-down; a memory surface's
// pitch is bytes per pixel × width, GPU surfaces may allocate more.
class ISurface {
public:
    virtual ~ISurface() = default;
    // True on failure: a format outside 0..2, a size beyond the image limit or
    // an allocation that cannot be made. Any previous buffer is freed first.
    virtual bool create(int width, int height, int format, int flags) = 0;
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    virtual int getFormat() const = 0;
    virtual int getFlags() const = 0;
    virtual int getAllocatedWidth() const = 0;
    virtual int getAllocatedHeight() const = 0;
    virtual int getBytesPerPixel() const = 0;
    virtual int getPitch() const = 0;
    virtual std::size_t getByteSize() const = 0;
    // Required before pixel access on GPU surfaces; memory surfaces ignore it.
    virtual void lock() = 0;
    // Row y of the allocated storage, or null without a buffer or outside it.
    virtual std::uint8_t* getLine(int y) = 0;
    // The 1 or 4 bytes of a pixel; 0 outside the surface.
    virtual std::uint32_t getPixel(int x, int y) = 0;
    // Format 0: every byte = value; formats 1 and 2: every pixel = value.
    virtual void fill(std::uint32_t value) = 0;
    virtual void clear() = 0;
    // Copies the last column and row into the spare storage beside them, so
    // that bilinear sampling at the edge never reads garbage.
    virtual void padEdges() = 0;
};

}  // namespace selvane
