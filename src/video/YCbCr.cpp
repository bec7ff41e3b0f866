#include "video/YCbCr.h"

#include <array>

namespace selvane {
namespace {

struct Tables {
    std::array<int, 256> blue{}, red{};
    // Index: value + 384, so every sum of luma and a chroma term fits.
    std::array<std::uint8_t, 1024> clamp{};
    Tables() {
        for (int c = 0; c < 256; ++c) {
            blue[c] = (116130 * c - 14831872) >> 16;
            red[c] = (91881 * c - 11728000) >> 16;
        }
        for (int i = 0; i < 1024; ++i) clamp[i] = static_cast<std::uint8_t>(i < 384 ? 0 : i > 384 + 255 ? 255 : i - 384);
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

}  // namespace

void convertYCbCrRow(const YCbCrPlanes& p, int row, int width, const std::uint8_t* alpha, std::uint8_t* out) {
    const Tables& t = tables();
    const int fy = p.y0 + row;
    const std::uint8_t* y = p.y + static_cast<std::ptrdiff_t>(fy) * p.yStride + p.x0;
    const std::ptrdiff_t chromaRow = static_cast<std::ptrdiff_t>(fy >> p.yShift) * p.cStride;
    const std::uint8_t* cb = p.cb + chromaRow;
    const std::uint8_t* cr = p.cr + chromaRow;
    for (int x = 0; x < width; ++x) {
        const int cx = (p.x0 + x) >> p.xShift;
        const int l = y[x] + 384;
        const int u = cb[cx], v = cr[cx];
        out[0] = t.clamp[l + t.blue[u]];
        // Green mixes both chroma values, so its term is summed before the shift.
        out[1] = t.clamp[l + ((22553 * (128 - u) + 32768 + 46802 * (128 - v)) >> 16)];
        out[2] = t.clamp[l + t.red[v]];
        out[3] = alpha ? alpha[x] : 255;
        out += 4;
    }
}

}  // namespace selvane
