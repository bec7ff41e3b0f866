#include "files/PackScramble.h"

#include <cstring>

namespace selvane {

void xorWithPackKeyReference(std::uint8_t* data, std::size_t size, const PackKey& key, std::uint64_t phase) {
    for (std::size_t j = 0; j < size; ++j) data[j] ^= key[(phase + j) % key.size()];
}

// 40 bytes (two key periods) are five 64-bit words: the key, rotated to the
// phase and repeated, is XORed a word at a time.
void xorWithPackKey(std::uint8_t* data, std::size_t size, const PackKey& key, std::uint64_t phase) {
    constexpr std::size_t period = 20;
    constexpr std::size_t block = 2 * period;
    const std::size_t start = static_cast<std::size_t>(phase % period);
    std::uint8_t pattern[block];
    for (std::size_t i = 0; i < block; ++i) pattern[i] = key[(start + i) % period];
    std::uint64_t words[block / 8];
    std::memcpy(words, pattern, block);
    std::size_t done = 0;
    for (; size - done >= block; done += block) {
        for (std::size_t w = 0; w < block / 8; ++w) {
            std::uint64_t value;
            std::memcpy(&value, data + done + 8 * w, 8);
            value ^= words[w];
            std::memcpy(data + done + 8 * w, &value, 8);
        }
    }
    for (std::size_t i = 0; done + i < size; ++i) data[done + i] ^= pattern[i];
}

}  // namespace selvane
