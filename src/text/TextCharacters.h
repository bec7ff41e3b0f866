#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "files/TextEncoding.h"

namespace selvane {

// The 16-bit code the glyph cache knows a character by: Shift_JIS and EUC-JP
// as lead × 256 + trail, UTF-8 as its first UTF-16 unit. A lead byte at the
// end of the text counts only the bytes that are there, so a damaged last
// character never reads past the text.
std::uint16_t decodeChar(std::string_view text, TextEncoding encoding);

// The text cut into whole characters.
std::vector<std::string> splitCharacters(std::string_view text, TextEncoding encoding);

}  // namespace selvane
