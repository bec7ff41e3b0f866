// Ogg Vorbis decoding on arbitrary bytes through the file callbacks, then
// again from the preloaded image.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "MemoryFile.h"
#include "sound/CVorbis.h"

namespace {

void drain(selvane::CVorbis& vorbis, std::vector<std::uint8_t>& buffer) {
    // Bounded: a damaged stream may claim any length.
    for (int reads = 0; reads < 4096 && vorbis.read(buffer.data(), static_cast<int>(buffer.size())) > 0; ++reads) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto file = std::make_shared<selvane::fuzz::CMemoryFile>(data, size, "bgm\\theme_a.ogg");
    selvane::CVorbis vorbis;
    if (vorbis.open(file)) return 0;
    std::vector<std::uint8_t> buffer(4099);  // not a whole number of frames
    drain(vorbis, buffer);
    vorbis.preload();
    drain(vorbis, buffer);
    vorbis.rewind();
    drain(vorbis, buffer);
    return 0;
}
