// RIFF/WAVE parsing and reading on arbitrary bytes, through a file object,
// as an intro part whose loop part is missing.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "MemoryFile.h"
#include "sound/CWave.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto file = std::make_shared<selvane::fuzz::CMemoryFile>(data, size, "se\\voice_a.wav");
    selvane::CWave wave;
    if (wave.open(file)) return 0;
    std::vector<std::uint8_t> buffer(4096);
    for (int pass = 0; pass < 2; ++pass) {
        while (wave.read(buffer.data(), 1001) > 0) {
        }
        wave.rewind();
    }
    return 0;
}
