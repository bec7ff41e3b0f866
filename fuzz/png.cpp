// PNG decoding and tEXt comment reading on arbitrary bytes.
#include "render/CPng.h"
#include "render/CSurface.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    selvane::CSurface surface;
    selvane::CPng().load(surface, bytes);
    std::map<std::string, std::string> comments;
    selvane::CPng::readComments(bytes, comments);
    return 0;
}
