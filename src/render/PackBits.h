#pragma once

#include <cstdint>
#include <span>

namespace selvane {

// Decodes one PackBits row of a PSD image into `row`. The header byte rule is
// this engine's: h < 128 is followed by h + 1 literal bytes; h >= 128 repeats
// the next byte 257 - h times, so 128 repeats it 129 times (standard PackBits
// treats 128 as a no-op). Output beyond the row is dropped. True on failure:
// the data ends before the row is full or inside a run.
bool unpackBitsRow(std::span<const std::uint8_t> data, std::span<std::uint8_t> row);

}  // namespace selvane
