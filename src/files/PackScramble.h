#pragma once

#include <cstddef>
#include <cstdint>

#include "files/PackKey.h"

namespace selvane {

// XORs `data` with the key, byte j with key byte ((phase + j) mod 20): the
// scrambling of pack archives (index blocks from phase 0, entry data from
// the read position). The same call scrambles and descrambles.
void xorWithPackKey(std::uint8_t* data, std::size_t size, const PackKey& key, std::uint64_t phase);

// The byte-by-byte reference the fast version is tested against.
void xorWithPackKeyReference(std::uint8_t* data, std::size_t size, const PackKey& key, std::uint64_t phase);

}  // namespace selvane
