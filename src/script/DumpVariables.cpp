/*
 * Builds the JSON dump of a variable store. variablesToJson converts every name and value text to
 * UTF-8 and orders them in a std::map. Each pair is then written through jsonString, which checks
 * UTF-8 one sequence at a time and escapes what a JSON string cannot hold raw.
 */
#include "script/DumpVariables.h"

#include <map>

#include "files/CharacterSet.h"

namespace selvane {

std::string jsonString(std::string_view utf8) {
    static const char* const hex = "0123456789abcdef";
    std::string out = "\"";
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t length = validUtf8Length(utf8, pos);
        // When no valid sequence starts here, only this one byte becomes U+FFFD (bytes EF BF BD),
        // and scanning resumes at the next byte.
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
            // A valid multi-byte sequence is copied whole, and pos then advances by its full
            // length.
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
    // Names that convert to the same UTF-8 text fall on one key, so only one of them appears in
    // the output.
    for (const auto& [name, value] : variables.variables()) sorted[toUtf8(name)] = toUtf8(value.toString());
    std::string out = "{";
    const char* separator = "\n  ";
    for (const auto& [name, value] : sorted) {
        out += separator + jsonString(name) + ": " + jsonString(value);
        separator = ",\n  ";
    }
    // An empty store gives "{}" on a single line.
    out += sorted.empty() ? "}\n" : "\n}\n";
    return out;
}

}  // namespace selvane
