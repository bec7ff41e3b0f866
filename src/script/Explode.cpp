/*
 * Splits text in one left-to-right pass. runStart marks a pending run of literal bytes, and flush
 * appends that run to the last item whenever an escape, a delimiter or the end of input interrupts
 * it. The result starts with one empty item and each delimiter pushes another, so "a,,b" split on
 * "," gives "a", "" and "b".
 */
#include "script/Explode.h"

namespace selvane {

std::vector<std::string> explode(std::string_view source, std::string_view delimiter, std::string_view escape,
                                 TextEncoding encoding) {
    std::vector<std::string> items(1);
    std::size_t runStart = std::string_view::npos;
    const auto flush = [&](std::size_t end) {
        if (runStart != std::string_view::npos) items.back().append(source.substr(runStart, end - runStart));
        runStart = std::string_view::npos;
    };
    std::size_t pos = 0;
    while (pos < source.size()) {
        const char byte = source[pos];
        if (escape.find(byte) != std::string_view::npos) {
            flush(pos);
            ++pos;
            // An escape as the very last byte protects nothing.
            if (pos < source.size() && source[pos] != '\n') {
                // The protected byte starts a new run, so it is appended literally even when it is
                // a delimiter or escape byte.
                runStart = pos;
                ++pos;
            }
            continue;
        }
        if (!delimiter.empty() && source.compare(pos, delimiter.size(), delimiter) == 0) {
            flush(pos);
            items.emplace_back();
            pos += delimiter.size();
            continue;
        }
        if (runStart == std::string_view::npos) runStart = pos;
        const std::size_t length = characterLength(source, pos, encoding);
        // A zero length still advances one byte, and the clamp keeps a character cut off at the
        // end from reaching past the source.
        pos += length == 0 ? 1 : length;
        if (pos > source.size()) pos = source.size();
    }
    flush(pos);
    return items;
}

}  // namespace selvane
