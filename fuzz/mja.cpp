// The MJA video reader on arbitrary bytes: open, then play every frame once
// on a clock that moves a frame's worth per update.
#include <cstddef>
#include <cstdint>

#include "MemoryFile.h"
#include "render/CSurface.h"
#include "video/CMja.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::uint32_t now = 1;
    selvane::CMja player([&now] { return now; });
    auto surface = std::make_shared<selvane::CSurface>();
    if (player.open(surface, std::make_shared<selvane::fuzz::CMemoryFile>(data, size, "movie.mja"), false)) return 0;
    for (std::size_t i = 0; i <= player.frameCount() && i < 64 && player.isPlaying(); ++i) {
        player.update();
        now += 1000;
    }
    return 0;
}
