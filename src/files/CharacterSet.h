#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "files/TextEncoding.h"

namespace selvane {

// The character sets the engine converts between. Shift_JIS is Windows code
// page 932 (0x5C is the backslash, NEC and IBM extensions included), EUC-JP
// is its EUC form with the same extensions, Jis is ISO-2022-JP.
enum class CharacterSet { ShiftJis, EucJp, Jis, Utf8, Unknown };

// Every conversion returns a whole string and never fails: bytes that are
// invalid in the source become U+FFFD (or "?" in a legacy target), characters
// the target cannot hold become "?" (U+FFFD in a Unicode target), and the
// rest of the text is converted as usual.
std::u16string sjisToUtf16(std::string_view sjis);
std::string utf16ToSjis(std::u16string_view text);
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view text);
std::string sjisToUtf8(std::string_view sjis);
std::string utf8ToSjis(std::string_view utf8);

// Classifies at most `limit` bytes of `text`. Pure ASCII (no escape
// sequences) is reported as Utf8: it reads the same in every set, and the
// caller that matters (system.ini) only asks whether the text is UTF-8.
CharacterSet detect(std::string_view text, std::size_t limit);

// Between ShiftJis, EucJp, Jis and Utf8; Unknown on either side, or the same
// set on both, returns the text unchanged.
std::string convert(std::string_view text, CharacterSet from, CharacterSet to);

// The set holding text in the given engine encoding.
CharacterSet characterSetOf(TextEncoding encoding);

// Fixed messages are written in UTF-8; these bring them to the engine's
// encoding and back (Utf8: unchanged).
std::string utf8ToEngine(std::string_view utf8, TextEncoding encoding);
std::string engineToUtf8(std::string_view text, TextEncoding encoding);

// The length of the well-formed UTF-8 sequence at pos, or 0 (overlong forms,
// surrogates, values beyond U+10FFFF and cut sequences are not well formed).
std::size_t validUtf8Length(std::string_view text, std::size_t pos);

}  // namespace selvane
