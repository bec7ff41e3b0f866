#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "files/TextEncoding.h"

namespace selvane {

// Splits a parameter text written for a Windows program into its arguments
// the way the Microsoft C run-time does, since games pass such texts to the
// programs they start (docs/architecture.md, "Desktop services", has the
// table):
// - blanks (space, tab) outside quotes separate arguments; runs of them
//   count once, and leading or trailing ones give nothing;
// - a double quote starts or ends a quoted part, in which blanks are kept; a
//   quoted part may sit inside an argument (a"b c"d is one argument, ab cd),
//   and "" on its own is an empty argument;
// - inside a quoted part, "" is one literal quote and the part goes on;
// - 2n backslashes before a quote give n backslashes and the quote acts as
//   above; 2n+1 give n backslashes and a literal quote;
// - backslashes anywhere else are kept as they are (C:\dir\ stays).
// The text is in the engine encoding and is scanned character by character,
// so the 0x5C trail byte of a Shift_JIS character is never a backslash. The
// arguments keep that encoding.
std::vector<std::string> splitWindowsArguments(std::string_view text, TextEncoding encoding);

}  // namespace selvane
