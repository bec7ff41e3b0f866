/*
 * Parses a decimal integer the way C atoi does, but saturates at the 32-bit limits instead of
 * overflowing.
 */
#include "config/Numbers.h"

#include <climits>
#include <cstdint>

namespace selvane {

int atoiClamped(std::string_view text) {
    std::size_t pos = 0;
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (pos < text.size() && isSpace(text[pos])) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // Accumulate in 64 bits and stop growing once past the 32-bit range.
    std::int64_t value = 0;
    const std::int64_t limit = static_cast<std::int64_t>(INT_MAX) + 1;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        // Once value passes 2147483648 it stops growing, so it stays well inside 64 bits, and
        // "-2147483648" still reaches INT_MIN exactly.
        if (value <= limit) value = value * 10 + (text[pos] - '0');
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

}  // namespace selvane
