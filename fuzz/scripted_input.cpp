// Scripted input files come from game makers' automation; any text must
// parse or fail with a line number, never crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "input/CScriptedInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    selvane::CScriptedInput script;
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!script.parse(text, error)) {
        for (const auto& action : script.actions()) {
            if (action.frame < 0 || action.frame > selvane::CScriptedInput::kMaxFrame + 1) __builtin_trap();
        }
        if (!script.empty()) (void)script.actionsAt(script.actions().front().frame);
    } else if (error.rfind("line ", 0) != 0) {
        __builtin_trap();
    }
    return 0;
}
