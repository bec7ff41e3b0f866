#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace selvane {

// The encoding of every byte string inside the engine: file names, scenario
// text, variables, messages. UTF-8 until system.ini has been read, then what
// its CHARSET says. The numbers are stored in save data.
enum class TextEncoding : int { ShiftJis = 0, EucJp = 1, Utf8 = 2 };

// The process-wide current encoding (read by every file and name object at
// construction). Safe to read from any thread.
TextEncoding textEncoding();
void setTextEncoding(TextEncoding encoding);

// The lead-byte rule: how many bytes the character starting at `pos` takes,
// clamped to the end of the text so that a damaged trailing lead byte (a lone
// 0x82, or 0xFF in UTF-8) never steps past it. 0 only when pos is at or past
// the end.
//   ShiftJis: 0x81-0x9F and 0xE0-0xFC start a 2-byte character.
//   EucJp:    0x8E and 0xA1-0xF4 start a 2-byte character.
//   Utf8:     a byte with the top bit set starts a sequence as long as its
//             count of leading 1 bits (at least 1).
std::size_t characterLength(std::string_view text, std::size_t pos, TextEncoding encoding);

// The length the lead-byte rule gives a character starting with `lead`,
// before clamping (1 for single-byte characters).
std::size_t leadByteLength(unsigned char lead, TextEncoding encoding);

// The position of the last whole character equal to `byte`, stepping over
// multi-byte characters so that a trail byte (the 0x5C of 表) never matches;
// npos when there is none.
std::size_t findLastCharacter(std::string_view text, char byte, TextEncoding encoding);

// The position of the first whole character equal to `byte` at or after
// `from`; npos when there is none.
std::size_t findCharacter(std::string_view text, char byte, TextEncoding encoding, std::size_t from = 0);

// Replaces every whole character `from` by `to` (both single bytes below 0x80).
std::string replaceCharacter(std::string_view text, char from, char to, TextEncoding encoding);

}  // namespace selvane
