#pragma once

#include <string>
#include <string_view>

namespace selvane {

// The caption of every start-up failure box.
inline constexpr std::string_view kStartupErrorCaption = "起動エラー";
// Shown when the window cannot be created.
inline constexpr std::string_view kWindowCreationFailed =
    "ウィンドウの生成に失敗しました。\nデスクトップ解像度が低すぎることが原因の可能性があります。";

// Shown when there is no display to open the window on (a server, a
// container, a session over ssh without forwarding).
inline constexpr std::string_view kNoDisplay =
    "ディスプレイに接続できないため起動できません。\n"
    "There is no display to open the game window on: set DISPLAY (X11) or WAYLAND_DISPLAY, "
    "or run without a window with --headless.";

// Reports a start-up failure (UTF-8 text): always on standard error, and in a
// message box when a display is available.
void reportStartupError(std::string_view text);

// The diagnostic shown when the boot scenario cannot be loaded (UTF-8): the
// main pack and whether it opens, the patches present, the game, save and boot
// script paths.
std::string bootDiagnosticText();

}  // namespace selvane
