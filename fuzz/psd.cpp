// Photoshop merged-image decoding on arbitrary bytes.
#include "render/CPsdLoader.h"
#include "render/CSurface.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    selvane::CSurface surface;
    selvane::CPsdLoader(true).load(surface, std::span<const std::uint8_t>(data, size));
    return 0;
}
