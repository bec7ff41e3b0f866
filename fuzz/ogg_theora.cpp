// The Ogg/Theora video reader on arbitrary bytes: headers at open, then the
// decoding thread and the colour conversion for a bounded number of frames.
#include <cstddef>
#include <cstdint>

#include "MemoryFile.h"
#include "render/CSurface.h"
#include "video/CTheora.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::uint32_t now = 1;
    selvane::CTheora player([&now] { return now; });
    player.setDelayMargin(size % 2 ? 10 : -1);
    auto surface = std::make_shared<selvane::CSurface>();
    if (player.open(surface, std::make_shared<selvane::fuzz::CMemoryFile>(data, size, "movie.ogv"), false)) return 0;
    for (int i = 0; i < 32 && player.isPlaying(); ++i) {
        player.update();
        now += 40 + 30 * (i % 3);
    }
    return 0;
}
