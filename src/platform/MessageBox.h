#pragma once

#include <string_view>

namespace selvane {

enum class MessageBoxIcon { None, Error };

// Shows a modal message box (UTF-8 texts) when a display is available and
// message boxes are enabled. Returns true when the box was shown.
bool showMessageBox(std::string_view title, std::string_view text, MessageBoxIcon icon);

// Headless runs never show a box (nobody would close it).
void setMessageBoxesEnabled(bool enabled);

}  // namespace selvane
