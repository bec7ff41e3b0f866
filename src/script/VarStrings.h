#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/TextEncoding.h"
#include "script/CScriptBlock.h"

namespace selvane {

// The text functions of the `var` tag, on byte strings in the engine's text
// encoding. Every one reads only inside its input, whatever the input holds.

// Characters by the lead-byte rule; the count stops at the first zero byte.
std::size_t characterCount(std::string_view text, TextEncoding encoding);

enum class SubstrFailure { None, Negative, PastEnd };
// `position` and `length` count bytes, or characters with `characters`
// (stepping stops early at the end of the text). The range test always uses
// the byte length and is done in 64 bits, so a huge position plus a huge
// length cannot wrap round into a range that passes.
SubstrFailure substrText(std::string_view text, std::int32_t position, std::int32_t length, bool characters,
                         TextEncoding encoding, std::string& result);

// Byte offset of the first occurrence, -1 when absent, 0 for an empty needle.
std::int32_t findText(std::string_view text, std::string_view needle);

// "&#NNN;" and "&#xHHH;" become UTF-8; every other byte is copied.
std::string characterReferenceToUtf8(std::string_view text);

std::string urlEncode(std::string_view text);
std::string urlDecode(std::string_view text);

// The record text of a block: its name, then ",name,value" for every
// attribute in byte order of the names, with every whole "," character of a
// value written as "\,".
std::string recordText(const CScriptBlock& block, TextEncoding encoding);

}  // namespace selvane
