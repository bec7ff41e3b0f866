// The save exchange's reading of a server answer on arbitrary bytes, in
// every text encoding the engine runs in: the pieces and the server time.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "net/CSaveExchange.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    for (const auto encoding : {selvane::TextEncoding::ShiftJis, selvane::TextEncoding::EucJp, selvane::TextEncoding::Utf8}) {
        const selvane::CSaveExchange::Answer answer = selvane::CSaveExchange::parseAnswer(body, encoding);
        if (answer.first.size() + answer.second.size() > body.size()) __builtin_trap();
        (void)selvane::CSaveExchange::parseTime(answer.second);
    }
    (void)selvane::CSaveExchange::parseTime(body);
    return 0;
}
