#pragma once

#include <string>
#include <utility>

namespace selvane {

// The folder a game names by a Windows CSIDL number, mapped to the user's
// folders on this system (UTF-8, no trailing separator):
//   application data (0x1A, 0x1C, 0x23)           -> $XDG_DATA_HOME (~/.local/share)
//   documents, desktop, profile, music, pictures,
//   videos (0x05, 0x2E, 0x00, 0x10, 0x19, 0x28,
//   0x0D, 0x27, 0x0E)                              -> $HOME
// Any other number, or a folder that cannot be determined, gives "".
std::string getSpecialFolder(int csidl);

// The user's data folder: $XDG_DATA_HOME, else $HOME/.local/share ("" when
// neither is known).
std::string userDataFolder();

// The Windows version the game is told it runs on (s.windowsversion and the
// version-dependent behaviour of dialogs and the debug server). A setting,
// (10, 0) unless changed.
std::pair<int, int> getWindowsVersion();
void setWindowsVersion(int major, int minor);

}  // namespace selvane
