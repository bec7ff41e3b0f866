#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace selvane {

// A 20-byte XOR key of pack archives: the index key every archive of a game
// shares, or the data key one archive derives from its index.
using PackKey = std::array<std::uint8_t, 20>;

// The index key the engine and the archive tool use: the build's default
// (CMake option SELVANE_PACK_INDEX_KEY) unless overridden at run time. The
// key is a secret of the game maker: it is never logged.
PackKey packIndexKey();
void setPackIndexKey(const PackKey& key);
// Parses exactly 40 hex digits; true on failure (the key is then unchanged).
bool setPackIndexKeyHex(std::string_view hex);
bool parsePackKeyHex(std::string_view hex, PackKey& key);

}  // namespace selvane
