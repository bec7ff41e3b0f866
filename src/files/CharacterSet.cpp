#include "files/CharacterSet.h"

#include <bit>
#include <cstring>

#include "files/Iconv.h"

namespace selvane {

namespace {

using iconv_detail::decode;
using iconv_detail::encode;

constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// glibc names. "SHIFT_JIS" would turn 0x5C into the yen sign and refuse the
// NEC/IBM rows (87 40 is ①), so Windows' code page 932 is used, and its EUC
// twin for EUC-JP. For ISO-2022-JP glibc's strict "ISO-2022-JP" refuses
// half-width katakana (ESC ( I) and JIS X 0212 on reading and cannot write
// ① at all; "ISO-2022-JP-2" reads everything the strict form does plus those
// sets, and writes plain JIS X 0208 text byte for byte like the strict form,
// reaching for another designation only for a character JIS X 0208 lacks, so
// nothing representable is lost and our own output always reads back.
const char* iconvName(CharacterSet set) {
    switch (set) {
    case CharacterSet::ShiftJis: return "CP932";
    case CharacterSet::EucJp: return "EUC-JP-MS";
    case CharacterSet::Jis: return "ISO-2022-JP-2";
    case CharacterSet::Utf8: return "UTF-8";
    case CharacterSet::Unknown: break;
    }
    return nullptr;
}

constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";

std::string_view substituteFor(CharacterSet set) {
    return set == CharacterSet::Utf8 ? kUtf8Replacement : std::string_view("?");
}

// Text without high bytes, escapes or shift codes reads the same in all four
// sets; most names and scenario lines are like that, so they skip iconv.
bool isPlainAscii(std::string_view text) {
    for (unsigned char byte : text) {
        if (byte >= 0x80 || byte == 0x1B || byte == 0x0E || byte == 0x0F) return false;
    }
    return true;
}

std::u16string bytesToUtf16(const std::string& bytes) {
    std::u16string text(bytes.size() / sizeof(char16_t), u'\0');
    std::memcpy(text.data(), bytes.data(), text.size() * sizeof(char16_t));
    return text;
}

std::u16string toUtf16(std::string_view bytes, CharacterSet from) {
    const char16_t replacement = u'\uFFFD';
    return bytesToUtf16(encode(decode(bytes, iconvName(from), 1), kUtf16,
                               std::string_view(reinterpret_cast<const char*>(&replacement), sizeof replacement)));
}

std::string fromUtf16(std::u16string_view text, CharacterSet to) {
    const std::string_view bytes(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
    return encode(decode(bytes, kUtf16, sizeof(char16_t)), iconvName(to), substituteFor(to));
}

}  // namespace

std::string convert(std::string_view text, CharacterSet from, CharacterSet to) {
    if (from == to || from == CharacterSet::Unknown || to == CharacterSet::Unknown || isPlainAscii(text)) {
        return std::string(text);
    }
    return encode(decode(text, iconvName(from), 1), iconvName(to), substituteFor(to));
}

std::u16string sjisToUtf16(std::string_view sjis) { return toUtf16(sjis, CharacterSet::ShiftJis); }
std::string utf16ToSjis(std::u16string_view text) { return fromUtf16(text, CharacterSet::ShiftJis); }
std::u16string utf8ToUtf16(std::string_view utf8) { return toUtf16(utf8, CharacterSet::Utf8); }
std::string utf16ToUtf8(std::u16string_view text) { return fromUtf16(text, CharacterSet::Utf8); }
std::string sjisToUtf8(std::string_view sjis) { return convert(sjis, CharacterSet::ShiftJis, CharacterSet::Utf8); }
std::string utf8ToSjis(std::string_view utf8) { return convert(utf8, CharacterSet::Utf8, CharacterSet::ShiftJis); }

CharacterSet characterSetOf(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::ShiftJis: return CharacterSet::ShiftJis;
    case TextEncoding::EucJp: return CharacterSet::EucJp;
    case TextEncoding::Utf8: return CharacterSet::Utf8;
    }
    return CharacterSet::Utf8;
}

std::string utf8ToEngine(std::string_view utf8, TextEncoding encoding) {
    return convert(utf8, CharacterSet::Utf8, characterSetOf(encoding));
}

std::string engineToUtf8(std::string_view text, TextEncoding encoding) {
    return convert(text, characterSetOf(encoding), CharacterSet::Utf8);
}

std::size_t validUtf8Length(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (pos + length > text.size()) return 0;
    if (byte(pos + 1) < low || byte(pos + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(pos + i) < 0x80 || byte(pos + i) > 0xBF) return 0;
    }
    return length;
}


}  // namespace selvane
