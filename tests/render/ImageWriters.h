#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace selvane::test {

using Bytes = std::vector<std::uint8_t>;

// A PNG written straight with libpng from raw samples in PNG order (packed
// rows for depths below 8, big-endian 16-bit samples), so that every colour
// type, depth and interlace the loader meets can be made.
struct PngRecipe {
    int width = 0;
    int height = 0;
    int colorType = 0;   // PNG_COLOR_TYPE_*
    int depth = 8;
    bool interlaced = false;
    Bytes samples;   // height rows of packed samples
    std::vector<std::uint8_t> palette;      // r, g, b triples
    std::vector<std::uint8_t> paletteAlpha; // tRNS for palettes
    std::vector<std::pair<std::string, std::string>> texts;
};
Bytes writePng(const PngRecipe& recipe);

// A baseline JPEG from interleaved samples: components 1 (grey), 3 (RGB) or
// 4 (CMYK).
Bytes writeJpeg(int width, int height, int components, const Bytes& samples, int quality = 95,
                bool progressive = false);

// A Photoshop file with the given planar channels (each width × height),
// raw (compression 0) or packed (1) with this engine's PackBits rule.
struct PsdLayerRecipe {
    std::string name;
    int top = 0, left = 0, bottom = 0, right = 0;
    std::vector<std::pair<int, Bytes>> channels;   // id (0-2 colour, -1 alpha, -2 user mask), plane
    std::string blendKey = "norm";
    int opacity = 255;
    int compression = 0;
    bool withMaskData = false;    // a 20-byte layer mask record before the blending ranges
    bool withTaggedBlock = false; // an "8BIM" block after the name
};
struct PsdRecipe {
    int width = 0;
    int height = 0;
    int depth = 8;
    int colourMode = 3;
    int compression = 0;
    std::vector<Bytes> channels;
    std::vector<PsdLayerRecipe> layers;
};
Bytes writePsd(const PsdRecipe& recipe);
// Packs one row: runs of 2 to 129 equal bytes (header 257 - n, so 128 means
// 129), literals of 1 to 128 bytes.
Bytes packBits(const std::uint8_t* row, std::size_t length);

}  // namespace selvane::test
