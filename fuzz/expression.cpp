// `$` expressions: any text evaluates to a value or to nothing, never to a
// crash, an overflow trap or a deep stack.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "script/CSelvaneVariables.h"

using namespace selvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const TextEncoding encoding = (data[0] & 1) ? TextEncoding::ShiftJis : TextEncoding::Utf8;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    CSelvaneVariables variables(encoding);
    variables.setInt("i", 3);
    variables.setInt("max", 2147483647);
    variables.setInt("min", -2147483647 - 1);
    variables.setString("s", "05");
    variables.setString("f.item3.x", "0x10");
    variables.pushFrame();
    variables.topFrame()->setString("local", "-");
    variables.evaluate(text);
    variables.expandAttribute(text);
    return 0;
}
