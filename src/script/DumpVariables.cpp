#include "script/DumpVariables.h"

#include <map>

#include "files/CharacterSet.h"

namespace selvane {

namespace {

// The length of the valid UTF-8 sequence at pos, or 0 (overlongs,
// surrogates and values beyond U+10FFFF are not valid).
std::size_t validSequence(std::string_view text, std::size_t pos) {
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

}  // namespace

std::string jsonString(std::string_view utf8) {
    static const char* const hex = "0123456789abcdef";
    std::string out = "\"";
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t length = validSequence(utf8, pos);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++pos;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(utf8[pos]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out.append(utf8.substr(pos, length));
        }
        pos += length;
    }
    return out + "\"";
}

std::string variablesToJson(const CVariables& variables, TextEncoding encoding) {
    const auto toUtf8 = [encoding](std::string_view text) {
        return encoding == TextEncoding::Utf8 ? std::string(text) : engineToUtf8(text, encoding);
    };
    std::map<std::string, std::string> sorted;
    for (const auto& [name, value] : variables.variables()) sorted[toUtf8(name)] = toUtf8(value.toString());
    std::string out = "{";
    const char* separator = "\n  ";
    for (const auto& [name, value] : sorted) {
        out += separator + jsonString(name) + ": " + jsonString(value);
        separator = ",\n  ";
    }
    out += sorted.empty() ? "}\n" : "\n}\n";
    return out;
}

}  // namespace selvane
