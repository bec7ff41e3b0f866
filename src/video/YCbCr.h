#pragma once

#include <cstdint>

namespace selvane {

// One decoded picture's planes, already moved to the visible region.
struct YCbCrPlanes {
    const std::uint8_t* y = nullptr;
    const std::uint8_t* cb = nullptr;
    const std::uint8_t* cr = nullptr;
    int yStride = 0, cStride = 0;
    // Chroma subsampling as shifts: 4:2:0 (1, 1), 4:2:2 (1, 0), 4:4:4 (0, 0).
    int xShift = 1, yShift = 1;
    // Picture origin inside the coded frame; chroma rows and columns are
    // found from the coded origin so odd offsets stay aligned.
    int x0 = 0, y0 = 0;
};

// Full-range YCbCr to bytes B, G, R, A (the JPEG conversion in 16-bit fixed
// point through tables made once). alpha: one plane of the same picture size
// (a mask video's luma), or null for opaque.
void convertYCbCrRow(const YCbCrPlanes& planes, int row, int width, const std::uint8_t* alpha, std::uint8_t* out);

}  // namespace selvane
