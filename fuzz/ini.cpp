// The INI reader on arbitrary bytes, in each parse encoding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/CIni.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (auto encoding : {selvane::TextEncoding::ShiftJis, selvane::TextEncoding::EucJp, selvane::TextEncoding::Utf8}) {
        selvane::CIni ini(encoding);
        ini.parse(text);
        (void)ini.getInt("WINDOWS", "WIDTH", 800);
    }
    return 0;
}
