#include "script/EngineMessage.h"

#include <iconv.h>

#include <cerrno>

namespace selvane {

std::string engineMessage(std::string_view utf8, TextEncoding encoding) {
    if (encoding != TextEncoding::ShiftJis) return std::string(utf8);
    iconv_t converter = iconv_open("CP932//IGNORE", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::string(utf8);
    std::string result(utf8.size() + 8, '\0');
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* out = result.data();
    std::size_t outLeft = result.size();
    // Shift_JIS is never longer than UTF-8 for the same text, so one pass
    // fits; an unconvertible character is skipped by //IGNORE.
    while (inLeft > 0) {
        if (iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1)) break;
        if (errno != EILSEQ && errno != EINVAL) break;
        if (inLeft == 0) break;
        ++in;
        --inLeft;
    }
    iconv_close(converter);
    result.resize(result.size() - outLeft);
    return result;
}

}  // namespace selvane
