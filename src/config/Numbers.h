#pragma once

#include <string_view>

namespace selvane {

// C `atoi` as game data expects it: leading white space, an optional sign,
// decimal digits; anything else stops the number (no digits give 0). Values
// beyond the 32-bit range saturate at INT_MAX / INT_MIN, as the Windows C
// library does, instead of being undefined.
int atoiClamped(std::string_view text);

}  // namespace selvane
