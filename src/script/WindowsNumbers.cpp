/*
 * Reads C-style integers as a 32-bit `long` build would. parse does the scan shared by both
 * functions and yields a 32-bit magnitude, a sign and an overflow flag. strtolWindows saturates
 * that into the signed range, and strtoulWindows negates or saturates it in 32 unsigned bits.
 */
#include "script/WindowsNumbers.h"

#include <climits>

namespace selvane {

namespace {

// The default Parsed (0, no sign, no overflow) is returned for a bad base or no digits, so both
// callers give 0 then.
struct Parsed {
    std::uint32_t magnitude = 0;
    bool negative = false;
    bool overflow = false;
};

// Any byte that is not a letter or digit gives 99, so it fails every base test; letters give 10 to
// 35 in either case.
int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

Parsed parse(std::string_view text, int base) {
    Parsed result;
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) result.negative = text[pos++] == '-';
    const bool hexPrefix = pos + 1 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X');
    // The base is picked after the sign is read, so "-0x1f" reads in base 16 and "-017" in base 8.
    if (base == 0) base = hexPrefix ? 16 : (pos < text.size() && text[pos] == '0') ? 8 : 10;
    if (base < 2 || base > 36) return Parsed{};
    if (base == 16 && hexPrefix) pos += 2;
    // limit and lastDigit keep magnitude * base + d within 32 bits. In base 10, limit is 429496729
    // and lastDigit is 5, so 4294967295 fits and 4294967296 sets overflow.
    const std::uint32_t limit = UINT32_MAX / static_cast<std::uint32_t>(base);
    const std::uint32_t lastDigit = UINT32_MAX % static_cast<std::uint32_t>(base);
    bool digits = false;
    for (; pos < text.size(); ++pos) {
        const int digit = digitValue(text[pos]);
        if (digit >= base) break;
        digits = true;
        const auto d = static_cast<std::uint32_t>(digit);
        if (result.magnitude < limit || (result.magnitude == limit && d <= lastDigit)) {
            result.magnitude = result.magnitude * static_cast<std::uint32_t>(base) + d;
        } else {
            // The loop keeps reading after an overflow, so every remaining digit is still
            // consumed.
            result.overflow = true;
        }
    }
    if (!digits) return Parsed{};
    return result;
}

}  // namespace

std::int32_t strtolWindows(std::string_view text, int base) {
    const Parsed parsed = parse(text, base);
    if (parsed.negative) {
        // A magnitude of exactly 0x80000000 after a minus gives INT32_MIN by unsigned negation;
        // anything larger also saturates there.
        if (parsed.overflow || parsed.magnitude > 0x80000000u) return INT32_MIN;
        return static_cast<std::int32_t>(0u - parsed.magnitude);
    }
    if (parsed.overflow || parsed.magnitude > 0x7FFFFFFFu) return INT32_MAX;
    return static_cast<std::int32_t>(parsed.magnitude);
}

std::uint32_t strtoulWindows(std::string_view text, int base) {
    const Parsed parsed = parse(text, base);
    if (parsed.overflow) return UINT32_MAX;
    return parsed.negative ? 0u - parsed.magnitude : parsed.magnitude;
}

}  // namespace selvane
