// Photoshop merged-image and layer decoding on arbitrary bytes.
#include "render/CPsdLayers.h"
#include "render/CPsdLoader.h"
#include "render/CSurface.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    selvane::CSurface surface;
    selvane::CPsdLoader(true).load(surface, bytes);
    std::vector<selvane::CPsdLayerRecord> layers;
    int width = 0, height = 0;
    // The layer reader gets the same bytes and a lambda that makes a new, empty CSurface on each
    // call; width and height start at zero.
    selvane::readPsdLayers(
        bytes, [] { return std::make_shared<selvane::CSurface>(); }, true, layers, width, height);
    return 0;
}
