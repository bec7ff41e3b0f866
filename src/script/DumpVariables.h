#pragma once

#include <string>
#include <string_view>

#include "files/TextEncoding.h"
#include "script/CVariables.h"

namespace selvane {

// Every variable of the store as one JSON object, name -> the value's text,
// keys sorted by their bytes. Names and values of a game in another encoding
// are converted to UTF-8 first; any byte sequence that still is not valid
// UTF-8 becomes U+FFFD, and '\', '"' and control characters are escaped, so
// the output always parses.
std::string variablesToJson(const CVariables& variables, TextEncoding encoding);

// A JSON string literal (with its quotes) of UTF-8 text, as above.
std::string jsonString(std::string_view utf8);

}  // namespace selvane
