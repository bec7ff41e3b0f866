#include "script/VarStrings.h"

#include <cstdint>

#include "files/CharacterSet.h"
#include "script/WindowsNumbers.h"

namespace selvane {

namespace {

// Steps over `count` characters from `pos`, stopping at the end of the text.
std::size_t skipCharacters(std::string_view text, std::size_t pos, std::int64_t count, TextEncoding encoding) {
    for (std::int64_t i = 0; i < count && pos < text.size(); ++i) pos += characterLength(text, pos, encoding);
    return pos;
}

// Through UTF-16, so the one UTF-8 writer of the character-set component is
// used; `code` is a valid scalar value.
void appendUtf8(std::string& out, std::uint32_t code) {
    std::u16string unit;
    if (code < 0x10000) {
        unit += static_cast<char16_t>(code);
    } else {
        unit += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
        unit += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
    out += utf16ToUtf8(unit);
}

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

bool isCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// C strtoul over text[pos..) with a 32-bit unsigned long: white space, a
// sign, "0x" in base 16, digits. Returns the value and sets `end` to the
// first byte not read (`pos` itself when there were no digits).
std::uint32_t readUnsigned(std::string_view text, std::size_t pos, int base, std::size_t& end) {
    std::size_t p = pos;
    while (p < text.size() && isCSpace(text[p])) ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    if (base == 16 && p + 2 < text.size() && text[p] == '0' && (text[p + 1] == 'x' || text[p + 1] == 'X') &&
        digitValue(text[p + 2]) < 16) {
        p += 2;
    }
    std::uint64_t value = 0;
    bool overflow = false;
    const std::size_t digitsStart = p;
    while (p < text.size() && digitValue(text[p]) < base) {
        value = value * base + digitValue(text[p++]);
        if (value > 0xFFFFFFFFu) {
            overflow = true;
            value = 0xFFFFFFFFu;
        }
    }
    if (p == digitsStart) {
        end = pos;
        return 0;
    }
    end = p;
    if (overflow) return 0xFFFFFFFFu;
    return negative ? static_cast<std::uint32_t>(0u - static_cast<std::uint32_t>(value))
                    : static_cast<std::uint32_t>(value);
}

}  // namespace

std::size_t characterCount(std::string_view text, TextEncoding encoding) {
    const std::size_t zero = text.find('\0');
    if (zero != std::string_view::npos) text = text.substr(0, zero);
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size(); pos += characterLength(text, pos, encoding)) ++count;
    return count;
}

SubstrFailure substrText(std::string_view text, std::int32_t position, std::int32_t length, bool characters,
                         TextEncoding encoding, std::string& result) {
    if (position < 0 || length < 0) return SubstrFailure::Negative;
    if (static_cast<std::int64_t>(position) + length > static_cast<std::int64_t>(text.size())) {
        return SubstrFailure::PastEnd;
    }
    if (!characters) {
        result.assign(text.substr(static_cast<std::size_t>(position), static_cast<std::size_t>(length)));
        return SubstrFailure::None;
    }
    const std::size_t begin = skipCharacters(text, 0, position, encoding);
    const std::size_t end = skipCharacters(text, begin, length, encoding);
    result.assign(text.substr(begin, end - begin));
    return SubstrFailure::None;
}

std::int32_t findText(std::string_view text, std::string_view needle) {
    const std::size_t pos = text.find(needle);
    return pos == std::string_view::npos ? -1 : static_cast<std::int32_t>(pos);
}

std::string characterReferenceToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] != '&' || pos + 1 >= text.size() || text[pos + 1] != '#') {
            out += text[pos++];
            continue;
        }
        pos += 2;
        int base = 10;
        if (pos < text.size() && (text[pos] == 'x' || text[pos] == 'X')) {
            base = 16;
            ++pos;
        }
        std::size_t end = pos;
        const std::uint32_t code = readUnsigned(text, pos, base, end);
        // Whole code points, so characters beyond U+FFFF survive; what no
        // UTF-8 text may hold (surrogates, values past U+10FFFF, U+0000,
        // which would cut the text short for every C string reader) becomes
        // U+FFFD.
        const bool valid = code != 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        appendUtf8(out, valid ? code : 0xFFFD);
        // The terminator (normally ";") is dropped; a reference that ends the
        // text has none.
        pos = end < text.size() ? end + 1 : text.size();
    }
    return out;
}

std::string urlEncode(std::string_view text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0x0F];
        }
    }
    return out;
}

std::string urlDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == '+') {
            out += ' ';
            ++pos;
        } else if (c == '%' && pos + 2 < text.size()) {
            // The two characters read as a C strtol number; an unreadable pair
            // gives 0.
            out += static_cast<char>(strtolWindows(text.substr(pos + 1, 2), 16));
            pos += 3;
        } else {
            // Also a "%" with fewer than two characters after it: it and what
            // follows are copied as they are.
            out += c;
            ++pos;
        }
    }
    return out;
}

std::string recordText(const CScriptBlock& block, TextEncoding encoding) {
    std::string out = block.name();
    for (const auto& [name, value] : block.attributes()) {
        out += ',';
        out += name;
        out += ',';
        for (std::size_t pos = 0; pos < value.size();) {
            const std::size_t length = characterLength(value, pos, encoding);
            if (length == 1 && value[pos] == ',') out += '\\';
            out.append(value, pos, length);
            pos += length;
        }
    }
    return out;
}

}  // namespace selvane
