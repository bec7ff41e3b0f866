#pragma once

#include <functional>
#include <string>

namespace selvane {

// Where the game's data is, as native UTF-8 paths.
struct GameLocation {
    std::string gameFolder;       // absolute, no trailing separator
    std::string applicationPath;  // the game's executable, or ours when it has none
    std::string mainPackPath;     // the main pack archive (see locateGame)
    std::string error;            // why the game could not be located ("" when it was)
};

// Finds the game from the --game option ("" for the default) and our own
// executable's path:
// - a folder: that folder; a file: its folder (a .pfs or .exe named directly
//   is the main pack);
// - the application path is the game's executable when there is one: the
//   .exe named by --game, or the .exe the folder holds for the Windows build
//   (with several, the one with a matching .pfs, else the first by name);
//   otherwise our own executable;
// - the main pack, in order: "<application stem>.pfs", "root.pfs", else the
//   application itself (an executable may carry its archive appended).
// Names inside the folder are found case-insensitively, as Windows would.
GameLocation locateGame(const std::string& gameOption, const std::string& ownExecutable,
                        const std::function<bool(const std::string&)>& carriesArchive = {});

}  // namespace selvane
