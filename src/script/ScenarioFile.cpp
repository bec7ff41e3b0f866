/*
 * Turns a parse result into two outputs: a compact binary record stream and a readable text
 * listing. writeCompiledScenario interleaves label records with block records by label index,
 * writing every integer with putU32 and every string with putString. dumpScenario walks the
 * parser's blocks, labels and errors in that order. It passes every piece of text through
 * escapeForDump, which keeps the multi-byte characters of the parser's encoding intact.
 */
#include "script/ScenarioFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace selvane {

namespace {

// Writes the low byte first, so 0x01020304 becomes bytes 04 03 02 01 whatever the host byte order.
void putU32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// The size prefix counts the text only and the trailing zero byte is extra, so "ab" takes 4 + 2 +
// 1 = 7 bytes.
void putString(std::string& out, std::string_view text) {
    putU32(out, static_cast<std::uint32_t>(text.size()));
    out.append(text);
    out.push_back('\0');
}

}  // namespace

std::string writeCompiledScenario(const std::vector<CScriptBlock>& blocks, const CSelvaneParser::Labels& labels) {
    // Labels are placed by the number of blocks before them, so each label
    // record goes in front of the block it names (labels past the last block
    // go at the end).
    std::vector<std::vector<const std::string*>> labelsBefore(blocks.size() + 1);
    // Every block and every label is one record, so the count is known before any record is
    // written and can go in the header.
    std::size_t records = blocks.size();
    for (const auto& [name, index] : labels) {
        // A negative index goes to slot 0 and a past-the-end index is clamped to the final slot:
        // with 2 blocks, index 1 lands before block 1 and index 5 after block 1.
        const std::size_t at = index < 0 ? 0 : std::min(static_cast<std::size_t>(index), blocks.size());
        labelsBefore[at].push_back(&name);
        ++records;
    }
    std::string out("SVB\x01", 4);
    out.push_back('\0');
    putU32(out, static_cast<std::uint32_t>(records));
    for (std::size_t i = 0; i <= blocks.size(); ++i) {
        for (const std::string* label : labelsBefore[i]) {
            putU32(out, 1);
            putString(out, *label);
        }
        // The extra final slot holds only trailing labels, so no block is read there.
        if (i == blocks.size()) break;
        const CScriptBlock& block = blocks[i];
        putU32(out, 0);
        putString(out, block.name());
        putU32(out, static_cast<std::uint32_t>(block.line()));
        putU32(out, static_cast<std::uint32_t>(block.attributes().size()));
        for (const auto& [name, value] : block.attributes()) {
            putString(out, name);
            putString(out, value);
        }
    }
    return out;
}

std::string escapeForDump(std::string_view bytes, TextEncoding encoding) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size(); ++pos) {
        const std::size_t length = characterLength(bytes, pos, encoding);
        if (length > 1) {
            out.append(bytes.substr(pos, length));
            pos += length - 1;
            continue;
        }
        const char c = bytes[pos];
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            // Remaining control bytes become a two-digit hex escape, so byte 1 gives \x01; single
            // bytes of 0x80 and up are copied unchanged.
            if (byte < 0x20 || byte == 0x7F) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02X", byte);
                out += hex;
            } else {
                out.push_back(c);
            }
        }
    }
    return out;
}

std::string dumpScenario(const CSelvaneParser& parser) {
    const TextEncoding encoding = parser.encoding();
    auto escape = [encoding](std::string_view bytes) { return escapeForDump(bytes, encoding); };
    std::string out;
    const auto& blocks = parser.blocks();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        out += "block " + std::to_string(i) + " line " + std::to_string(blocks[i].line()) + " [" +
               escape(blocks[i].name()) + "]";
        for (const auto& [name, value] : blocks[i].attributes()) {
            out.append(" ").append(escape(name)).append("=\"").append(escape(value)).append("\"");
        }
        out += "\n";
    }
    for (const auto& [name, index] : parser.labels()) {
        // The index is printed as stored, without the clamping that the compiled form applies.
        out += "label " + escape(name) + " -> " + std::to_string(index) + "\n";
    }
    for (const std::string& error : parser.errors()) out += "error " + escape(error) + "\n";
    return out;
}

}  // namespace selvane
