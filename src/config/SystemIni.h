#pragma once

#include <string_view>

#include "config/CIni.h"

namespace selvane {

// Writes every default of the [WINDOWS] settings into the configuration store,
// then the values `ini` holds, by each setting's type:
//   int, bool  a non-empty value is read like atoi (bool: non-zero is true);
//              an empty value keeps the default;
//   string     any value present, even an empty one, replaces the default.
// Finally sets the engine's TextEncoding from ini.Charset ("UTF-8" exactly
// selects UTF-8, anything else Shift_JIS).
void applySystemIni(const CIni& ini);

// Parses the bytes of system.ini and applies them. A UTF-8 byte-order mark is
// skipped. The text is parsed as UTF-8 when it looks like UTF-8, otherwise in
// the encoding current at the call.
void applySystemIniText(std::string_view text);

}  // namespace selvane
