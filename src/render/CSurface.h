#pragma once

#include "render/ISurface.h"

#include <cstdlib>
#include <memory>

namespace selvane {

// A surface in main memory: allocated size equals the image size.
class CSurface : public ISurface {
public:
    CSurface() = default;
    CSurface(const CSurface&) = delete;
    CSurface& operator=(const CSurface&) = delete;

    bool create(int width, int height, int format, int flags) override;
    int getWidth() const override { return m_width; }
    int getHeight() const override { return m_height; }
    int getFormat() const override { return m_format; }
    int getFlags() const override { return m_flags; }
    int getAllocatedWidth() const override { return m_width; }
    int getAllocatedHeight() const override { return m_height; }
    int getBytesPerPixel() const override { return m_format == SurfaceFormatPlane ? 1 : 4; }
    int getPitch() const override { return getBytesPerPixel() * m_width; }
    std::size_t getByteSize() const override;
    void lock() override {}
    std::uint8_t* getLine(int y) override;
    std::uint32_t getPixel(int x, int y) override;
    void fill(std::uint32_t value) override;
    void clear() override;
    void padEdges() override {}

private:
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t, Free> m_pixels;
    int m_width = 0;
    int m_height = 0;
    int m_format = SurfaceFormatAlpha;
    int m_flags = 0;
};

// Copies the last pixel of each row into the spare column right of it and the
// last row into the spare row below it, for any surface whose allocated size
// exceeds its image size (GPU textures rounded up to a power of two).
void padSurfaceEdges(ISurface& surface);

}  // namespace selvane
