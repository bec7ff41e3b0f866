#pragma once

#include <cstdint>
#include <string_view>

namespace selvane {

// C `strtol` and `strtoul` exactly as a Windows build gives them, where
// `long` is 32 bits: leading white space, an optional sign, in base 16 an
// optional "0x"/"0X", digits until the first unsuitable character (none give
// 0). strtol saturates at INT_MAX / INT_MIN; strtoul gives 0xFFFFFFFF on
// overflow and otherwise negates the value modulo 2^32 after a minus sign.
// Base 0 picks 16 for "0x", 8 for a leading 0, else 10.
std::int32_t strtolWindows(std::string_view text, int base);
std::uint32_t strtoulWindows(std::string_view text, int base);

}  // namespace selvane
