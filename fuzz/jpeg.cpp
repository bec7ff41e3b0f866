// JPEG decoding on arbitrary bytes. When a second JPEG start (FF D8 FF)
// follows the first, the input is also decoded as a colour image with that
// second image as its alpha plane, the way video frames are.
#include "render/CJpg.h"
#include "render/CSurface.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    selvane::CJpg jpg;
    selvane::CSurface surface;
    jpg.load(surface, bytes);
    for (size_t at = 2; at + 3 <= size; ++at) {
        if (data[at] == 0xFF && data[at + 1] == 0xD8 && data[at + 2] == 0xFF) {
            selvane::CSurface withAlpha;
            jpg.decode(withAlpha, bytes.first(at), bytes.subspan(at));
            break;
        }
    }
    return 0;
}
