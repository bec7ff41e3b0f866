/*
 * Checks that the fast word-at-a-time xorWithPackKey produces the same bytes as the byte-by-byte
 * reference for every pairing of key phase and buffer length.
 */
#include <gtest/gtest.h>

#include <vector>

#include "files/PackScramble.h"

namespace selvane {
namespace {

TEST(PackScramble, WordXorMatchesTheByteReferenceAtEveryPhaseAndLength) {
    PackKey key{};
    // Varied key bytes: 0x91 * (i + 1) truncated to 8 bits, so i = 1 gives 0x122, stored as 0x22.
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(0x91 * (i + 1));
    // The phases and lengths fall on both sides of the 20-byte key and its multiples, so unaligned
    // starts and partial tail words are exercised.
    for (std::uint64_t phase : {0ull, 1ull, 5ull, 19ull, 20ull, 41ull, 1000003ull}) {
        for (std::size_t length : {0u, 1u, 7u, 20u, 39u, 40u, 41u, 97u, 400u}) {
            std::vector<std::uint8_t> fast(length), reference(length);
            for (std::size_t i = 0; i < length; ++i) fast[i] = reference[i] = static_cast<std::uint8_t>(i * 13);
            xorWithPackKey(fast.data(), length, key, phase);
            xorWithPackKeyReference(reference.data(), length, key, phase);
            EXPECT_EQ(fast, reference) << "phase " << phase << " length " << length;
        }
    }
}

}  // namespace
}  // namespace selvane
