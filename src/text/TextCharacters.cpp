/*
 * Turns encoded text into the 16-bit codes the glyph cache uses and cuts text into whole
 * characters. Both functions take each character's byte count from characterLength, so the two
 * agree on where characters end.
 */
#include "text/TextCharacters.h"

namespace selvane {

namespace {

// Malformed UTF-8 gives U+FFFD: a bad lead byte, too few bytes, a wrong continuation byte, an
// overlong form, a surrogate or a value above U+10FFFF. Example: E3 81 82 starts at 3, then 3<<6|1
// = 0xC1, then 0xC1<<6|2 = 0x3042.
std::uint16_t decodeUtf8(std::string_view c) {
    const auto byte = [&c](std::size_t i) { return static_cast<unsigned char>(c[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return lead;
    int length = 0;
    std::uint32_t code = 0;
    if ((lead & 0xE0) == 0xC0) length = 2, code = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0) length = 3, code = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0) length = 4, code = lead & 0x07;
    constexpr std::uint16_t kReplacement = 0xFFFD;
    if (length == 0 || c.size() < static_cast<std::size_t>(length)) return kReplacement;
    for (int i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return kReplacement;
        code = code << 6 | (byte(i) & 0x3F);
    }
    static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // For example, F0 9F 98 80 decodes to 0x1F600, which passes these checks and returns the high
    // surrogate 0xD800 + (0xF600 >> 10) = 0xD83D.
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kReplacement;
    // Beyond the basic plane the first UTF-16 unit is the high surrogate.
    if (code >= 0x10000) return static_cast<std::uint16_t>(0xD800 + ((code - 0x10000) >> 10));
    return static_cast<std::uint16_t>(code);
}

}  // namespace

std::uint16_t decodeChar(std::string_view text, TextEncoding encoding) {
    const std::size_t length = characterLength(text, 0, encoding);
    // A zero length gives code 0, which getGlyph answers with an empty glyph.
    if (length == 0) return 0;
    const std::string_view c = text.substr(0, length);
    const auto lead = static_cast<unsigned char>(c[0]);
    switch (encoding) {
    case TextEncoding::ShiftJis:
    case TextEncoding::EucJp:
        // A lead byte cut off at the end of the text takes 0 as its trail, so a lone 0x82 gives
        // 0x8200.
        if (leadByteLength(lead, encoding) == 2)
            return static_cast<std::uint16_t>(lead << 8 | (length == 2 ? static_cast<unsigned char>(c[1]) : 0));
        return lead;
    case TextEncoding::Utf8:
        return decodeUtf8(c);
    }
    return 0;
}

std::vector<std::string> splitCharacters(std::string_view text, TextEncoding encoding) {
    std::vector<std::string> characters;
    // Each step advances by characterLength, which must be at least 1 while bytes remain, or the
    // loop would not end.
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = characterLength(text, pos, encoding);
        characters.emplace_back(text.substr(pos, length));
        pos += length;
    }
    return characters;
}

}  // namespace selvane
