#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "script/CSelvaneParser.h"

namespace selvane {

// The compiled form of a parsed scenario: "SVB", a version byte, a zero byte,
// then a little-endian record count and the records (kind 0 block: name,
// line, attributes; kind 1 label: name, placed before the block it names).
// Strings are a 32-bit length, the bytes and a terminating zero byte.
std::string writeCompiledScenario(const std::vector<CScriptBlock>& blocks, const CSelvaneParser::Labels& labels);

// A readable listing of a parse result: one line per block (index, line,
// name, attributes), per label and per error. Control characters, quotes and
// backslashes are escaped; other bytes are written as they are.
std::string dumpScenario(const CSelvaneParser& parser);

// Escapes control characters, '"' and '\' as C escapes; multi-byte
// characters of the encoding are copied whole, so a Shift_JIS 表 (95 5C)
// stays readable.
std::string escapeForDump(std::string_view bytes, TextEncoding encoding);

}  // namespace selvane
