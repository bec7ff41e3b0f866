// The HTTP answer reader on arbitrary bytes: whole, and split at a point the
// first byte chooses, with small limits so the bounds are reached too.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/CHttpResponseParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t split = std::size_t(data[0]) % (bytes.size() + 1);
    selvane::CHttpResponseParser::Limits small;
    small.headerBytes = 512;
    small.chunkLine = 32;
    small.bodyBytes = 4096;
    for (const auto& limits : {selvane::CHttpResponseParser::Limits{}, small}) {
        selvane::CHttpResponseParser parser(limits);
        if (parser.feed(bytes.substr(0, split))) parser.feed(bytes.substr(split));
        (void)parser.body().size();
    }
    return 0;
}
