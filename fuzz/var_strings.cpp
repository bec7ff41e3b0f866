// The text functions of the `var` tag over arbitrary bytes in every engine
// encoding: nothing may crash or read past the text, and the invariants a
// script relies on must hold.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "script/Explode.h"
#include "script/VarStrings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace selvane;
    if (size < 4) return 0;
    const TextEncoding encoding = static_cast<TextEncoding>(data[0] % 3);
    const int position = data[1] % 16;
    const int length = data[2] % 16;
    const std::size_t split = data[3] % 4;  // delimiter length
    const std::string_view text(reinterpret_cast<const char*>(data + 4), size - 4);

    if (urlDecode(urlEncode(text)) != text) std::abort();
    urlDecode(text);
    characterReferenceToUtf8(text);

    const std::size_t count = characterCount(text, encoding);
    if (count > text.size()) std::abort();
    for (const bool characters : {false, true}) {
        std::string part;
        const SubstrFailure failure = substrText(text, position, length, characters, encoding, part);
        if (failure == SubstrFailure::None && part.size() > text.size()) std::abort();
    }

    // Delimiter and escape come from the text itself, so they occur in it.
    const std::string_view delimiter = text.substr(0, std::min(split, text.size()));
    const std::string_view escape = text.substr(delimiter.size(), 1);
    const auto items = explode(text, delimiter, escape, encoding);
    std::size_t total = 0;
    for (const auto& item : items) total += item.size();
    if (items.empty() || total > text.size()) std::abort();

    CScriptBlock block("tag", {{"a", std::string(text)}}, 1);
    recordText(block, encoding);
    return 0;
}
