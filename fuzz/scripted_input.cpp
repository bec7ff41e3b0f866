// Scripted input files come from game makers' automation; any text must
// parse or fail with a line number, never crash. Their text and composition
// go into a line editor, which keeps only well-formed UTF-8 and removes it a
// whole character at a time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "files/CharacterSet.h"
#include "input/CLineEditor.h"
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
        selvane::CLineEditor line;
        for (const auto& action : script.actions()) {
            line.setComposition(action.event.text);
            line.insert(action.event.text);
            line.moveLeft();
        }
        for (const std::string& text : {line.text(), line.composition()}) {
            for (std::size_t pos = 0; pos < text.size();) {
                const std::size_t length = selvane::validUtf8Length(text, pos);
                if (length == 0) __builtin_trap();
                pos += length;
            }
        }
        line.moveEnd();
        while (line.backspace()) {
        }
        if (!line.text().empty()) __builtin_trap();
    } else if (error.rfind("line ", 0) != 0) {
        __builtin_trap();
    }
    return 0;
}
