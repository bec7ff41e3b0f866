// Detection and every conversion over arbitrary bytes: nothing may crash,
// hang or read out of bounds, and UTF-8 output must always be valid UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/CharacterSet.h"

namespace {

// Valid UTF-8 survives a trip through UTF-16 unchanged; anything invalid
// would come back with substitutes.
bool isValidUtf8(const std::string& text) { return selvane::utf16ToUtf8(selvane::utf8ToUtf16(text)) == text; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace selvane;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    detect(bytes, bytes.size());
    detect(bytes, size > 0 ? data[0] : 0);

    const CharacterSet sets[] = {CharacterSet::ShiftJis, CharacterSet::EucJp, CharacterSet::Jis, CharacterSet::Utf8,
                                 CharacterSet::Unknown};
    for (auto from : sets) {
        for (auto to : sets) {
            const std::string out = convert(bytes, from, to);
            if (to == CharacterSet::Utf8 && from != CharacterSet::Utf8 && from != CharacterSet::Unknown &&
                !isValidUtf8(out)) {
                std::abort();
            }
        }
    }

    std::u16string wide(size / 2, u'\0');
    for (size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    if (!isValidUtf8(utf16ToUtf8(wide))) std::abort();
    utf16ToSjis(wide);
    sjisToUtf16(bytes);
    utf8ToUtf16(bytes);
    sjisToUtf8(bytes);
    utf8ToSjis(bytes);
    for (auto encoding : {TextEncoding::ShiftJis, TextEncoding::EucJp, TextEncoding::Utf8}) {
        utf8ToEngine(bytes, encoding);
        engineToUtf8(bytes, encoding);
    }
    return 0;
}
