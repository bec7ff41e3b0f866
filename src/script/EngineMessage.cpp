/*
 * Chooses the bytes of a fixed UTF-8 message for the game's encoding, converting only for
 * Shift_JIS.
 */
#include "script/EngineMessage.h"

#include "files/CharacterSet.h"

namespace selvane {

std::string engineMessage(std::string_view utf8, TextEncoding encoding) {
    return encoding == TextEncoding::ShiftJis ? utf8ToSjis(utf8) : std::string(utf8);
}

}  // namespace selvane
