#pragma once

#include <string_view>

namespace selvane {

// Attributes that carry a secret a player typed in (the password of the
// server save exchange, or of a game's macro that passes one on). The log
// never shows their values: the tag echo and the tag text of script errors
// print the mask instead, so a player's log or a debugger session cannot
// leak them.
bool isSecretAttribute(std::string_view name);

inline constexpr std::string_view kMaskedValue = "********";

}  // namespace selvane
