#pragma once

#include <string>
#include <string_view>

#include "files/TextEncoding.h"

namespace selvane {

// The engine's fixed messages are written in UTF-8 here; games that run in
// Shift_JIS receive them in Shift_JIS (code page 932), every other encoding
// receives UTF-8 (EUC-JP games too, as they always have).
std::string engineMessage(std::string_view utf8, TextEncoding encoding);

}  // namespace selvane
