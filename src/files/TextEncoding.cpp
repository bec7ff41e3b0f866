/*
 * Holds the process-wide text encoding and steps through byte strings character by character. Each
 * search and replace walks from position 0 using characterLength, so only lead bytes are ever
 * compared and a trail byte never matches.
 */
#include "files/TextEncoding.h"

#include <atomic>
#include <bit>

namespace selvane {

namespace {
// Relaxed order suffices: the value is a lone int, with no other data published alongside it.
std::atomic<int> g_encoding{static_cast<int>(TextEncoding::Utf8)};
}

TextEncoding textEncoding() {
    return static_cast<TextEncoding>(g_encoding.load(std::memory_order_relaxed));
}

void setTextEncoding(TextEncoding encoding) {
    g_encoding.store(static_cast<int>(encoding), std::memory_order_relaxed);
}

std::size_t leadByteLength(unsigned char lead, TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::ShiftJis:
        // XOR 0x20 maps 0x81-0x9F to 0xA1-0xBF and 0xE0-0xFC to 0xC0-0xDC; subtracting 0xA1 puts
        // both at 0-59. Any other byte wraps to 60 or more; 0x41 gives 192.
        return static_cast<unsigned char>((lead ^ 0x20) - 0xA1) < 60 ? 2 : 1;
    case TextEncoding::EucJp:
        return (lead == 0x8E || (lead >= 0xA1 && lead <= 0xF4)) ? 2 : 1;
    case TextEncoding::Utf8:
        if (lead < 0x80) return 1;
        // 0xE3 (11100011) gives 3; a stray continuation byte gives 1, and 0xFF gives 8 until
        // characterLength clamps it.
        return static_cast<std::size_t>(std::countl_one(lead));
    }
    return 1;
}

std::size_t characterLength(std::string_view text, std::size_t pos, TextEncoding encoding) {
    if (pos >= text.size()) return 0;
    const std::size_t length = leadByteLength(static_cast<unsigned char>(text[pos]), encoding);
    const std::size_t remaining = text.size() - pos;
    // Clamps a lead byte near the end to the bytes that remain.
    return length < remaining ? length : remaining;
}

std::size_t findLastCharacter(std::string_view text, char byte, TextEncoding encoding) {
    std::size_t found = std::string_view::npos;
    for (std::size_t pos = 0; pos < text.size(); pos += characterLength(text, pos, encoding)) {
        if (text[pos] == byte) found = pos;
    }
    return found;
}

std::size_t findCharacter(std::string_view text, char byte, TextEncoding encoding, std::size_t from) {
    // Scanning must start on a character boundary, so walk from the start.
    for (std::size_t pos = 0; pos < text.size(); pos += characterLength(text, pos, encoding)) {
        if (pos >= from && text[pos] == byte) return pos;
    }
    return std::string_view::npos;
}

std::string replaceCharacter(std::string_view text, char from, char to, TextEncoding encoding) {
    std::string result(text);
    // The next step is measured after the replacement; bytes below 0x80 are one-byte characters in
    // all three encodings, so the walk keeps its boundaries.
    for (std::size_t pos = 0; pos < result.size(); pos += characterLength(result, pos, encoding)) {
        if (result[pos] == from) result[pos] = to;
    }
    return result;
}

}  // namespace selvane
